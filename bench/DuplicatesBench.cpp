// The duplicate search, all versus all, over 5,000 synthetic encounters (4,990 individuals and
// 10 of their probes entered as individuals of their own): comparisons per second on 1 thread
// and on all hardware threads, side by side on the same rows (one shard of 50, 100 rows of
// 4,999 comparisons each), then the whole search on all threads. Scaling is the all-thread
// rate over the one-thread rate, divided by the thread count: it counts rows whose comparisons
// run on many workers at once, and the pool hand-over at each row. Before timing, each thread
// count must find the pairs of one thread, and the whole search the planted duplicates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <vector>

#include "evaluate/Duplicates.h"
#include "identify/Identify.h"
#include "synth/SyntheticCatalogue.h"

namespace trel::evaluate {
namespace {

constexpr std::int32_t kEncounters = 5000;
constexpr std::int32_t kPlanted = 10;
constexpr std::size_t kSampleShards = 50;
constexpr double kBelow = 50;  // well above a true match, well below chance (see evaluate)

unsigned allThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

struct Fixture {
    Identifier identifier{allThreads()};
    SyntheticCatalogue synthetic;
    Gallery gallery;
    std::vector<std::tuple<std::size_t, std::size_t, double, double>> sampleOfOneThread;

    Fixture() {
        SynthOptions options;
        options.individuals = kEncounters - kPlanted;
        options.probes = kPlanted;
        synthetic = synthesize(options);
        for (std::size_t i = 0; i < synthetic.individuals.size(); ++i) {
            gallery.prints.push_back(synthetic.individuals[i].view());
            gallery.individualOf.push_back(i);
        }
        for (const Print& probe : synthetic.probes) {
            gallery.individualOf.push_back(gallery.prints.size());
            gallery.prints.push_back(probe.view());
        }
        gallery.individualCount = gallery.prints.size();
        sampleOfOneThread = pairsOf(search(1, {0, kSampleShards}));
    }

    DuplicateSearch search(unsigned threads, Shard shard) {
        DuplicateOptions options;
        options.below = kBelow;
        options.threads = threads;
        options.shard = shard;
        return findDuplicates(identifier, MatchSettings{}, gallery, options);
    }

    static std::vector<std::tuple<std::size_t, std::size_t, double, double>> pairsOf(
        const DuplicateSearch& s) {
        std::vector<std::tuple<std::size_t, std::size_t, double, double>> out;
        for (const DuplicatePair& p : s.pairs) out.emplace_back(p.a, p.b, p.scoreAB, p.scoreBA);
        return out;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// range(0): threads (0: all); range(1): shards, of which the first is searched.
void BM_AllVersusAll(benchmark::State& state) {
    Fixture& f = fixture();
    const auto threads = static_cast<unsigned>(state.range(0) == 0 ? allThreads() : state.range(0));
    const Shard shard{0, static_cast<std::size_t>(state.range(1))};
    DuplicateSearch result;
    for (auto _ : state) {
        result = f.search(threads, shard);
    }
    if (shard.count == kSampleShards && Fixture::pairsOf(result) != f.sampleOfOneThread) {
        state.SkipWithError("the pairs differ from those of one thread");
        return;
    }
    if (shard.count == 1 && result.pairs.size() < kPlanted) {
        state.SkipWithError("the planted duplicates were not all found");
        return;
    }
    state.counters["threads"] = threads;
    state.counters["rows"] = static_cast<double>(result.rows);
    state.counters["pairs"] = static_cast<double>(result.pairs.size());
    state.counters["compares"] = static_cast<double>(result.comparisons);
    state.counters["compares/s"] = benchmark::Counter(
        static_cast<double>(result.comparisons) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AllVersusAll)
    ->ArgNames({"threads", "shards"})
    ->Args({1, kSampleShards})
    ->Args({0, kSampleShards})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace trel::evaluate

BENCHMARK_MAIN();
