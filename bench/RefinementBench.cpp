// One large comparison through the C++ API (comparePrints) on several threads: the largest
// matching workload of CompareBench (97/997) on 1, 2, 4, 8 and all hardware threads, and
// self-compares (a print against itself, every element paired) of 100, 200 and 400 elements on
// one thread and on all (400 on all only); --long adds the runs that take minutes, 400 elements
// on one thread and 997 on all, and --no_bound scores every triple to the end, for the score
// bound's share of the figures.
//
// Wall-clock times; `speedup` is over one thread in the same run, `per_thread` that speed-up
// over the thread count, and `cores_busy` the processor time the run took over its wall time:
// on a machine shared with other work, what tells a lack of free cores from a lack of scaling.
// A machine's cores need not each run as fast as one does alone (shared caches, clocks, a
// virtual machine's host), so the 97/997 compare on N threads is also measured against what N
// cores deliver at that moment: after each timed compare, N independent one-thread compares
// run side by side: `capacity` is the speed-up that they give over one alone (N where the
// cores are as fast together as alone), and `of_capacity` their wall time over N over the
// compare's (1 where the refinement uses the N cores as well as N separate compares do).
// Before timing, each thread count must give one thread's comparison to the bit (for the
// self-compares of 400 and more, whose single thread takes minutes, the check is left out).
// Counters: k (pairs of the anchor alignment), triples, per_triple.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/Workloads.h"
#include "match/ComparePrints.h"
#include "tests/support/Bits.h"

namespace trel::bench {
namespace {

constexpr std::uint64_t kSeed = 20240605;  // CompareBench's workloads
bool longRuns = false;
CompareOptions::Bound bound = CompareOptions::Bound::whenWorthIt;

unsigned hardwareThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

bool sameComparison(const Comparison& a, const Comparison& b) {
    auto sameDoubles = [](const std::vector<double>& x, const std::vector<double>& y) {
        return x.size() == y.size() &&
               std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
    };
    if (!test::sameBits(a.score, b.score) || a.pairs.size() != b.pairs.size()) return false;
    for (std::size_t i = 0; i < a.pairs.size(); ++i) {
        const MatchPair &p = a.pairs[i], &q = b.pairs[i];
        if (p.probeIndex != q.probeIndex || p.refIndex != q.refIndex ||
            !test::sameBits(p.distance, q.distance)) {
            return false;
        }
    }
    return sameDoubles(a.reference, b.reference) && sameDoubles(a.probe, b.probe);
}

// A comparison to run: the prints, and what one thread gives and takes for it.
struct Job {
    Workload w;
    bool checkable = true;  // one thread's result is affordable
    bool known = false;
    Comparison alone{};
    double oneThread = 0;  // seconds, once measured
    double triples = 0;
    std::int32_t k = 0;
};
std::map<std::string, Job> jobs;

Job& jobFor(const std::string& name, std::int32_t probeCount, std::int32_t referenceCount,
            bool self) {
    Job& job = jobs[name];
    if (job.w.name.empty()) {
        job.w = makeWorkload(name, probeCount, referenceCount, true, kSeed);
        if (self) job.w.probe = job.w.reference;
        job.checkable = !self || referenceCount < 400;
    }
    return job;
}

Comparison run(const Job& job, unsigned threads) {
    CompareOptions options;
    options.threads = threads;
    options.bound = bound;
    return comparePrints(job.w.settings, job.w.reference.view(), job.w.probe.view(), options);
}

// The wall time of `n` one-thread compares of the job run side by side, from the moment all of
// them may start until the last ends.
double sideBySide(const Job& job, unsigned n) {
    std::latch ready(n + 1);
    std::vector<std::jthread> runners;
    runners.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        runners.emplace_back([&] {
            ready.arrive_and_wait();
            Comparison c = run(job, 1);
            benchmark::DoNotOptimize(c);
        });
    }
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    runners.clear();  // joins
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compareOnThreads(benchmark::State& state, const std::string& name, std::int32_t probeCount,
                      std::int32_t referenceCount, bool self, bool capacity) {
    Job& job = jobFor(name, probeCount, referenceCount, self);
    const auto threads = static_cast<unsigned>(state.range(0));
    if (job.checkable && !job.known) {
        job.alone = run(job, 1);
        job.known = true;
        // Self-compares pair every element with itself, anchors included.
        const double pairs = static_cast<double>(job.alone.pairs.size());
        job.k = static_cast<std::int32_t>(pairs);
        job.triples = pairs * (pairs - 1) * (pairs - 2) / 6;
    }
    if (!job.checkable) {
        const double pairs = static_cast<double>(job.w.reference.count() + kAnchorCount);
        job.k = static_cast<std::int32_t>(pairs);
        job.triples = pairs * (pairs - 1) * (pairs - 2) / 6;
    }
    if (job.known && threads != 1 && !sameComparison(run(job, threads), job.alone)) {
        state.SkipWithError("the threads' comparison differs from one thread's");
        return;
    }
    const bool sideBySideToo = capacity && threads > 1;
    double fastest = 0, busy = 0, sideFastest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t processor = std::clock();
        Comparison c = run(job, threads);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cores =
            static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC / seconds;
        benchmark::DoNotOptimize(c);
        state.SetIterationTime(seconds);
        if (fastest == 0 || seconds < fastest) {
            fastest = seconds;
            busy = cores;
        }
        if (sideBySideToo) {
            state.PauseTiming();
            const double side = sideBySide(job, threads);
            if (sideFastest == 0 || side < sideFastest) sideFastest = side;
            state.ResumeTiming();
        }
    }
    state.counters["cores_busy"] = busy;
    if (sideBySideToo) state.counters["of_capacity"] = sideFastest / threads / fastest;
    if (threads == 1) job.oneThread = fastest;
    state.counters["threads"] = threads;
    state.counters["k"] = job.k;
    state.counters["triples"] = job.triples;
    state.counters["per_triple"] = benchmark::Counter(
        job.triples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (job.oneThread > 0) {
        if (sideBySideToo) state.counters["capacity"] = job.oneThread * threads / sideFastest;
        state.counters["speedup"] = job.oneThread / fastest;
        state.counters["per_thread"] = job.oneThread / fastest / threads;
    }
}

void registerBenchmarks() {
    const auto all = static_cast<std::int64_t>(hardwareThreads());
    auto add = [](const std::string& name, std::int32_t p, std::int32_t r, bool self,
                  std::vector<std::int64_t> counts, bool capacity = false) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
            compareOnThreads(s, name, p, r, self, capacity);
        });
        for (std::int64_t n : counts) b->Arg(n);
        b->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    add("Threads/largest_matching_97x997", 97, 997, false, {1, 2, 4, 8, all}, true);
    add("SelfCompare/100", 100, 100, true, {1, all});
    add("SelfCompare/200", 200, 200, true, {1, all});
    add("SelfCompare/400", 400, 400, true,
        longRuns ? std::vector<std::int64_t>{1, all} : std::vector<std::int64_t>{all});
    if (longRuns) add("SelfCompare/997", 997, 997, true, {all});
}

}  // namespace
}  // namespace trel::bench

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long") == 0) {
            trel::bench::longRuns = true;
        } else if (std::strcmp(argv[i], "--no_bound") == 0) {
            trel::bench::bound = trel::CompareOptions::Bound::never;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    trel::bench::registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
