// Identification over a synthetic catalogue of 1,000 references, on 1, 2, 4 and all hardware
// threads: references per second (wall clock, since the work runs on the pool's threads).
// Before timing, each thread count must give the ranking of one thread. The pool is started
// once, as a service identifying probe after probe would: starting 15 threads here costs about
// a millisecond, a fifth of a whole run on all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "identify/Identify.h"
#include "synth/SyntheticCatalogue.h"

namespace trel {
namespace {

constexpr std::int32_t kReferences = 1000;

struct Fixture {
    identify::Identifier identifier;  // one worker per hardware thread
    synth::SyntheticCatalogue synthetic;
    std::vector<PrintView> catalogue;
    identify::Identification oneThread;

    Fixture() {
        synth::SynthOptions options;
        options.individuals = kReferences;
        options.probes = 1;
        synthetic = synth::synthesize(options);
        for (const Print& p : synthetic.individuals) catalogue.push_back(p.view());
        identify::IdentifyOptions one;
        one.threads = 1;
        oneThread = identify::identify(MatchSettings{}, synthetic.probes[0].view(), catalogue, one);
        if (oneThread.ranking.front().referenceIndex != synthetic.truth[0]) {
            std::fprintf(stderr, "the probe's individual does not rank first\n");
            std::abort();
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

bool sameRanking(const identify::Identification& a, const identify::Identification& b) {
    if (a.ranking.size() != b.ranking.size()) return false;
    for (std::size_t i = 0; i < a.ranking.size(); ++i) {
        const identify::RankEntry &x = a.ranking[i], &y = b.ranking[i];
        if (x.referenceIndex != y.referenceIndex || x.pairCodes != y.pairCodes ||
            !(x.score == y.score || (x.score != x.score && y.score != y.score))) {
            return false;
        }
    }
    return true;
}

void BM_Identify(benchmark::State& state) {
    Fixture& f = fixture();
    identify::IdentifyOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    identify::Identifier& pool = f.identifier;
    const PrintView probe = f.synthetic.probes[0].view();
    if (!sameRanking(pool.identify(MatchSettings{}, probe, f.catalogue, options), f.oneThread)) {
        state.SkipWithError("the ranking differs from that of one thread");
        return;
    }
    for (auto _ : state) {
        identify::Identification result =
            pool.identify(MatchSettings{}, probe, f.catalogue, options);
        benchmark::DoNotOptimize(result);
    }
    state.counters["threads"] = static_cast<double>(options.threads);
    state.counters["refs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kReferences, benchmark::Counter::kIsRate);
}

void threadCounts(benchmark::internal::Benchmark* b) {
    const auto all = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    for (const std::int64_t n : {std::int64_t{1}, std::int64_t{2}, std::int64_t{4}, all}) b->Arg(n);
}

BENCHMARK(BM_Identify)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trel

BENCHMARK_MAIN();
