// A comparison on the fast path against the straightforward reference, on the seeded workloads
// of Workloads.h, single-threaded. For every workload, Reference/<name> and Fast/<name> run in
// the same process; before timing, the fast result is checked against the reference's to the
// bit. Fast/<name> reports the speedup over Reference/<name> of the same run (its mean time per
// comparison over every repetition so far).
//
// Counters: k (pairs of the anchor alignment), triples (scored per comparison), per_triple
// (time per scored triple), allocs (heap allocations per comparison), speedup.
// Flags: --reference_largest also runs the reference on the largest matching prints (minutes);
// there the check then compares whole comparisons, otherwise a sample of triple scorings.
// --mode=N sets the match mode (default 1: area, axis ratio and orientation).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/Workloads.h"
#include "match/Affine.h"
#include "match/AlignmentScorer.h"
#include "match/ComparePrints.h"
#include "match/Comparer.h"
#include "model/FingerPrint.h"
#include "tests/reference/ReferenceMatcher.h"
#include "tests/support/CompareOutcome.h"

namespace trel::bench {
namespace {

// A workload: its size, whether the probe matches, and whether its reference is slow.
struct Case {
    const char* name;
    std::int32_t probeCount, referenceCount;
    bool matching;
    bool largest;  // its reference runs only with --reference_largest
};

constexpr Case kCases[] = {
    {"small_matching_30x100", 30, 100, true, false},
    {"typical_matching_60x300", 60, 300, true, false},
    {"largest_matching_97x997", 97, 997, true, true},
    {"nonmatching_60x300", 60, 300, false, false},
    {"nonmatching_97x997", 97, 997, false, false},
    // Around the size below which a reference is scanned rather than searched by its grid.
    {"mid_matching_16x32", 16, 32, true, false},
    {"mid_matching_30x60", 30, 60, true, false},
    {"mid_nonmatching_16x32", 16, 32, false, false},
    {"mid_nonmatching_30x60", 30, 60, false, false},
};
constexpr std::uint64_t kSeed = 20240605;  // any fixed seed: the workloads are reproducible
// One scoring in this many is compared when the whole reference comparison is too slow to run.
constexpr int kSampleEvery = 101;

bool referenceLargest = false;
std::int32_t mode = 1;

Workload workloadFor(const Case& workload) {
    Workload w = makeWorkload(workload.name, workload.probeCount, workload.referenceCount,
                              workload.matching, kSeed);
    w.settings.mode = mode;
    return w;
}

// A comparison's outcome with what it cost: the compare call alone is timed and counted.
struct Timed {
    test::Outcome outcome;
    double seconds = 0;
    std::uint64_t allocations = 0;
};

Timed compare(const Workload& w, test::Path path) {
    test::CompareRun run(w.settings, w.reference, w.probe);
    Timed out;
    const std::uint64_t allocationsBefore = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    run.compare(path);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.allocations = allocationCount() - allocationsBefore;
    out.outcome = run.outcome();
    return out;
}

// The anchor alignment of a workload, scored, with the transforms of every triple of its
// pairs that admits one.
struct AnchorStage {
    FingerPrint reference, probe;
    std::vector<MatchPair> pairs;
    std::int32_t k = 0;
    std::vector<AffineTransform> triples;

    explicit AnchorStage(const Workload& w)
        : reference(w.settings, w.reference.anchors.data(), w.reference.records.data(),
                    w.reference.count()),
          probe(w.settings, w.probe.anchors.data(), w.probe.records.data(), w.probe.count()) {
        reference.addAnchors();
        probe.addAnchors();
        const Point* f = probe.anchors;
        const Point* t = reference.anchors;
        AffineTransform alignment = AffineTransform::identity();
        estimateAffine(f[0], f[1], f[2], t[0], t[1], t[2], &alignment);
        probe.transformAll(&alignment, w.settings);
        pairs.resize(static_cast<std::size_t>(probe.count()));
        reference::scoreAgainst(w.settings, probe, reference, pairs.data(), &k, -3);
        const std::size_t paired = static_cast<std::size_t>(k);
        for (std::size_t a = 0; a + 2 < paired; ++a) {
            for (std::size_t b = a + 1; b + 1 < paired; ++b) {
                for (std::size_t c = b + 1; c < paired; ++c) {
                    AffineTransform tr;
                    if (estimateAffine(probe.getElt(pairs[a].probeIndex).center,
                                       probe.getElt(pairs[b].probeIndex).center,
                                       probe.getElt(pairs[c].probeIndex).center,
                                       reference.getElt(pairs[a].refIndex).center,
                                       reference.getElt(pairs[b].refIndex).center,
                                       reference.getElt(pairs[c].refIndex).center, &tr)) {
                        triples.push_back(tr);
                    }
                }
            }
        }
    }
};

// Compares a sample of the triple scorings, score and pairs, fast against reference.
bool sampledScoringsAgree(const Workload& w) {
    AnchorStage stage(w);
    AlignmentScorer scorer(w.settings, stage.probe, stage.reference);
    std::vector<MatchPair> fastPairs(stage.pairs.size()), referencePairs(stage.pairs.size());
    for (std::size_t i = 0; i < stage.triples.size(); i += kSampleEvery) {
        const double fastScore = scorer.scoreUnder(stage.triples[i]);
        const std::int32_t fastCount = scorer.lastPairs(fastPairs.data());
        FingerPrint candidate = stage.probe;
        candidate.transformAll(&stage.triples[i], w.settings);
        std::int32_t referenceCount = 0;
        const double referenceScore = reference::scoreAgainst(
            w.settings, candidate, stage.reference, referencePairs.data(), &referenceCount, -3);
        if (std::memcmp(&fastScore, &referenceScore, sizeof fastScore) != 0 ||
            fastCount != referenceCount ||
            std::memcmp(fastPairs.data(), referencePairs.data(),
                        static_cast<std::size_t>(fastCount) * sizeof(MatchPair)) != 0) {
            return false;
        }
    }
    return true;
}

struct Record {
    bool checked = false, agree = false;
    double referenceSeconds = 0;  // over all timed reference comparisons
    std::int64_t referenceRuns = 0;
    std::int32_t k = 0;
    double triples = 0;
};
std::map<std::string, Record> records;

Record& recordFor(const Case& workload, const Workload& w) {
    Record& r = records[workload.name];
    if (r.triples == 0) {
        AnchorStage stage(w);
        r.k = stage.k;
        r.triples = static_cast<double>(stage.triples.size());
    }
    return r;
}

void setCounters(benchmark::State& state, const Record& r, std::uint64_t allocations) {
    state.counters["k"] = r.k;
    state.counters["triples"] = r.triples;
    state.counters["per_triple"] = benchmark::Counter(
        r.triples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = static_cast<double>(allocations);
}

void referenceBenchmark(benchmark::State& state, const Case& workload) {
    const Workload w = workloadFor(workload);
    Record& r = recordFor(workload, w);
    Timed last;
    for (auto _ : state) {
        last = compare(w, test::Path::reference);
        state.SetIterationTime(last.seconds);
        r.referenceSeconds += last.seconds;
        ++r.referenceRuns;
        if (!r.checked) {
            r.agree =
                test::firstDifference(compare(w, test::Path::fast).outcome, last.outcome).empty();
            r.checked = true;
        }
    }
    if (!r.agree) state.SkipWithError("fast and reference results differ");
    setCounters(state, r, last.allocations);
}

void fastBenchmark(benchmark::State& state, const Case& workload) {
    const Workload w = workloadFor(workload);
    Record& r = recordFor(workload, w);
    if (!r.checked) {
        r.agree = sampledScoringsAgree(w);
        r.checked = true;
    }
    if (!r.agree) {
        state.SkipWithError("fast and reference results differ");
        return;
    }
    Timed last;
    double total = 0;
    for (auto _ : state) {
        last = compare(w, test::Path::fast);
        state.SetIterationTime(last.seconds);
        total += last.seconds;
    }
    setCounters(state, r, last.allocations);
    if (r.referenceRuns > 0) {
        const double reference = r.referenceSeconds / static_cast<double>(r.referenceRuns);
        state.counters["speedup"] = reference / (total / static_cast<double>(state.iterations()));
    }
}

// The same compare through a Comparer kept from one compare to the next, as identification and
// the duplicate search make them: after the first, the allocations per compare (0 once the
// storage has grown to the prints).
void comparerBenchmark(benchmark::State& state, const Case& workload) {
    const Workload w = workloadFor(workload);
    Comparer comparer;
    comparer.setProbe(w.settings, w.probe.view());
    const Comparison expected = comparePrints(w.settings, w.reference.view(), w.probe.view());
    const Comparer::Result first = comparer.compare(w.reference.view());
    if (std::memcmp(&first.score, &expected.score, sizeof first.score) != 0 ||
        first.pairs.size() != expected.pairs.size()) {
        state.SkipWithError("the comparer's result differs from comparePrints's");
        return;
    }
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t before = allocationCount();
        benchmark::DoNotOptimize(comparer.compare(w.reference.view()).score);
        allocations += allocationCount() - before;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["allocations"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// Removes our flags from argv before the library sees the rest.
void parseFlags(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--reference_largest") == 0) {
            referenceLargest = true;
        } else if (std::strncmp(argv[i], "--mode=", 7) == 0) {
            mode = std::atoi(argv[i] + 7);
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
}

void registerBenchmarks() {
    for (const Case& workload : kCases) {
        if (!workload.largest || referenceLargest) {
            benchmark::RegisterBenchmark((std::string("Reference/") + workload.name).c_str(),
                                         referenceBenchmark, workload)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((std::string("Fast/") + workload.name).c_str(), fastBenchmark,
                                     workload)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Comparer/") + workload.name).c_str(),
                                     comparerBenchmark, workload)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace trel::bench

int main(int argc, char** argv) {
    trel::bench::parseFlags(&argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("mode", std::to_string(trel::bench::mode));
    benchmark::AddCustomContext("reference_largest", trel::bench::referenceLargest ? "yes" : "no");
    trel::bench::registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
