// The duplicate search, all versus all, over 5,000 synthetic encounters (4,990 individuals of
// the sample's generator and 10 of their probes entered as individuals of their own), in one run
// on one machine:
//   - comparisons per second on 1 thread and on all hardware threads, side by side on the same
//     rows (the first of 50 shards: 100 rows of 4,999 comparisons each), taken in turns three
//     times so that a busy spell of the machine weighs on both alike, the best of each; the
//     scaling is their ratio over the thread count;
//   - the whole search on all threads, and from it the time of a catalogue of 100,000
//     encounters on one such machine and on 16 (the work grows as n(n - 1); the shards are
//     balanced by cost).
// Beside each wall time the processor time of the process, whose ratio to the wall time is the
// number of cores the run actually had: on a machine shared with other work it shows when
// fewer were free than asked for. Before timing, the threads must agree on the pairs, and the
// whole search must find the planted duplicates. A plain program, not a Google Benchmark: each
// figure is a whole job. Usage: duplicates_bench [ENCOUNTERS] (default 5000).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "duplicates/Duplicates.h"
#include "identify/Identify.h"
#include "synth/SyntheticCatalogue.h"

namespace {

using namespace trel;
using namespace trel::duplicates;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kPlanted = 10;
constexpr std::size_t kSampleShards = 50;
constexpr double kBelow = 50;  // well above a true match, well below chance (see evaluate)

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timed {
    DuplicateSearch search;
    double wall = 0, processor = 0;
    double rate() const { return static_cast<double>(search.comparisons) / wall; }
    double cores() const { return processor / wall; }
};

using Pairs = std::vector<std::tuple<std::size_t, std::size_t, double, double>>;

Pairs pairsOf(const DuplicateSearch& s) {
    Pairs out;
    for (const DuplicatePair& p : s.pairs) out.emplace_back(p.a, p.b, p.scoreAB, p.scoreBA);
    return out;
}

class Fixture {
public:
    explicit Fixture(std::int32_t encounters) : identifier_(allThreads()) {
        synth::SynthOptions options;
        options.individuals = encounters - kPlanted;
        options.probes = kPlanted;
        synthetic_ = synth::synthesize(options);
        for (std::size_t i = 0; i < synthetic_.individuals.size(); ++i) {
            gallery_.prints.push_back(synthetic_.individuals[i].view());
            gallery_.individualOf.push_back(i);
        }
        for (const Print& probe : synthetic_.probes) {
            gallery_.individualOf.push_back(gallery_.prints.size());
            gallery_.prints.push_back(probe.view());
        }
        gallery_.individualCount = gallery_.prints.size();
    }

    static unsigned allThreads() { return std::max(1u, std::thread::hardware_concurrency()); }
    std::size_t size() const { return gallery_.prints.size(); }

    bool holdsEveryPlanted(const DuplicateSearch& s) const {
        const Pairs pairs = pairsOf(s);
        for (std::size_t p = 0; p < synthetic_.probes.size(); ++p) {
            const std::size_t a = synthetic_.truth[p], b = synthetic_.individuals.size() + p;
            if (std::none_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
                    return std::get<0>(pair) == a && std::get<1>(pair) == b;
                }))
                return false;
        }
        return true;
    }

    Timed search(unsigned threads, Shard shard) {
        DuplicateOptions options;
        options.below = kBelow;
        options.threads = threads;
        options.shard = shard;
        Timed timed;
        const double processor = processorSeconds();
        const Clock::time_point start = Clock::now();
        timed.search = findDuplicates(identifier_, MatchSettings{}, gallery_, options);
        timed.wall = std::chrono::duration<double>(Clock::now() - start).count();
        timed.processor = processorSeconds() - processor;
        return timed;
    }

private:
    identify::Identifier identifier_;
    synth::SyntheticCatalogue synthetic_;
    identify::Gallery gallery_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::int32_t encounters = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (encounters <= kPlanted) {
        std::fprintf(stderr, "usage: duplicates_bench [ENCOUNTERS > %d]\n", kPlanted);
        return 2;
    }
    Fixture f(encounters);
    const unsigned all = Fixture::allThreads();
    const Shard sample{0, kSampleShards};

    Timed one, many;
    for (int round = 0; round < 3; ++round) {
        const Timed a = f.search(1, sample), b = f.search(all, sample);
        if (pairsOf(a.search) != pairsOf(b.search)) {
            std::fprintf(stderr, "%u threads found other pairs than one thread\n", all);
            return 1;
        }
        if (round == 0 || a.wall < one.wall) one = a;
        if (round == 0 || b.wall < many.wall) many = b;
    }
    const Timed whole = f.search(all, {});
    if (!f.holdsEveryPlanted(whole.search)) {
        std::fprintf(stderr, "the planted duplicates were not all found\n");
        return 1;
    }

    std::printf("duplicates_bench: %zu encounters, %u threads, pairs below %g\n", f.size(), all,
                kBelow);
    auto row = [](const char* what, const Timed& t) {
        std::printf("  %-32s %10zu comparisons %8.2f s %9.0f per second  (%.1f cores busy)\n", what,
                    t.search.comparisons, t.wall, t.rate(), t.cores());
    };
    row("1 thread, 1/50 of the rows", one);
    row("all threads, the same rows", many);
    std::printf("  scaling: %.2f x on %u threads = %.2f x N\n", many.rate() / one.rate(), all,
                many.rate() / one.rate() / all);
    row("all threads, the whole search", whole);
    std::printf("  %zu pairs below %g, the %d planted among them\n", whole.search.pairs.size(),
                kBelow, kPlanted);
    // The comparisons of 100,000 encounters, each its own individual, at the whole search's rate.
    const double n = 100000, work = n * (n - 1);
    const double seconds = work / whole.rate();
    std::printf("  100,000 encounters (%.3g comparisons): %.1f h on this machine, %.1f h on 16\n",
                work, seconds / 3600, seconds / 3600 / 16);
    return 0;
}
