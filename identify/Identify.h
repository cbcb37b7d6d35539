// Identification: one probe compared with every reference of a catalogue, ranked best first.
//
// Each comparison is exactly comparePrints, so every entry equals what the Java call returns
// for that pair. The work is spread over a pool of threads (identify/WorkerPool.h), which share
// nothing but the read-only prints; the ranking is the same for every number of threads. The free
// function identify may be called from several threads at once: calls share nothing. An Identifier
// keeps its threads between calls, for callers that identify many probes: starting a thread here
// costs as much as several comparisons.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "identify/Ranking.h"
#include "model/MatchSettings.h"
#include "model/Print.h"

namespace trel {
class Comparer;
}

namespace trel::identify {

class WorkerPool;

// How often progress is reported during a run: often enough for a bar on a terminal and for a
// stop request to take effect at once, seldom enough that the workers never wait for the
// calling thread (a report per comparison cost a fifth of a core at one thread).
inline constexpr std::chrono::milliseconds kProgressInterval{20};

struct IdentifyOptions {
    // Worker threads; 0 means one per hardware thread. Never more than the catalogue needs: a
    // catalogue of fewer references than threads spreads each comparison's refinement over its
    // share of the rest (CompareOptions::threads), so that no more threads run in all.
    unsigned threads = 0;
    // Called on the calling thread with the number of comparisons finished so far, every
    // kProgressInterval while that has grown since the last call, and once at the end (so a
    // complete run ends with done == total). It runs while the workers go on, so it should be
    // quick; it may request the stop below.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // Once stop is requested, no further comparison starts, and those running give up (their
    // references count as not compared).
    std::stop_token stop;
    // The longest one comparison may take; 0 (or below) for no limit. A comparison still
    // running then is given up, and its reference ranked last with timedOut set.
    std::chrono::duration<double> timeout{0};
};

struct Identification {
    // Best first (ranksBefore). Holds every reference unless the run was stopped; then only
    // those compared before the stop, still in rank order.
    std::vector<RankEntry> ranking;
    bool stopped = false;  // true iff a stop request left some reference uncompared
};

// Compares `probe` with every print of `catalogue` under `settings` and ranks the results.
// Memory beyond the catalogue and the result: one comparison's prints per thread.
// REQUIRES: every view is as large as it states; reference counts are at most
// kMaxReferenceElements for the pair codes to decode, the probe's at most kMaxProbeElements
// for them to fit in int32. An exception of a comparison (a negative count:
// std::length_error) stops the run and is rethrown here, as is Identifier's std::system_error
// for threads that cannot be started.
Identification identify(const MatchSettings& settings, PrintView probe,
                        std::span<const PrintView> catalogue, const IdentifyOptions& options = {});

// One probe of Identifier::identifyEach and the references it is compared with: the catalogue
// positions `candidates` lists (ascending), or the whole catalogue; either less `leftOut`
// (leave-one-out: the probe's own place). The entries of its ranking name catalogue
// positions. REQUIRES: the candidates outlive the run.
struct BatchProbe {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    PrintView print;
    std::optional<std::span<const std::size_t>> candidates;
    std::size_t leftOut = kNone;
};

// How Identifier::forEach runs its tasks.
struct TaskOptions {
    unsigned threads = 0;  // workers taking part, at most the pool's; 0: all of them
    // Called on the calling thread with the sum of what the finished tasks returned, as
    // IdentifyOptions::progress is (every kProgressInterval while it grows, and once at the end).
    std::function<void(std::size_t done)> progress;
    // Once requested, no further task starts; those running are left to finish or give up.
    std::stop_token stop;
    // Called on the calling thread, as progress is, after a task has called Identifier::ring()
    // (several rings may come to one call), and once when the last task is done: the way a
    // task hands work back to the calling thread. Its exception ends the run as a task's does.
    std::function<void()> onRing;
};

// A pool of worker threads, started once, that runs one identification at a time. Its
// identify() gives the same result as the free function; options.threads then caps the number
// of the pool's workers that take part (0: all). Calls from several threads are served one
// after the other.
class Identifier {
public:
    // `threads` workers; 0 means one per hardware thread. Throws std::system_error
    // ("cannot start N threads: ...") when they cannot all be started; none is left running.
    explicit Identifier(unsigned threads = 0);
    ~Identifier();  // waits for the workers to finish
    Identifier(const Identifier&) = delete;
    Identifier& operator=(const Identifier&) = delete;

    unsigned threads() const;

    Identification identify(const MatchSettings& settings, PrintView probe,
                            std::span<const PrintView> catalogue,
                            const IdentifyOptions& options = {});

    // Identifies each of `probes` as identify() does, and hands each identification to
    // onRanked(p, ...) on the calling thread, in probe order. The workers do not wait for one
    // another between probes: they begin the next probe while the last comparisons of one
    // run, and the worker that finishes a probe sorts its ranking. Two probes at most are in
    // hand at a time, so memory is that of two rankings; a probe with fewer comparisons than
    // threads on offer runs alone, its comparisons' refinement spread over the rest as
    // identify() spreads it. The progress of `options` counts the comparisons of all the
    // probes. After a stop request no further comparison starts and no further probe is
    // handed on whole: those handed on are 0 to k - 1; then probe k, if there is one, with
    // stopped set and the entries it had (all of them if it was done). Returns k, the
    // number of probes handed on whole. An exception of a comparison or of onRanked ends the
    // run and is rethrown here.
    using OnRanked = std::function<void(std::size_t probe, Identification&& identification)>;
    std::size_t identifyEach(const MatchSettings& settings, std::span<const BatchProbe> probes,
                             std::span<const PrintView> catalogue, const IdentifyOptions& options,
                             const OnRanked& onRanked);

    // Runs work(task, worker) once for each task of [0, tasks), on the workers taking part;
    // they take the tasks in order from one counter, so a worker never waits for another
    // while tasks are left. `worker` numbers the workers taking part from 0, below threads(),
    // for state of their own. The work returns what progress counts (comparisons, say).
    // Once a task throws, no further task starts and the first exception is rethrown here.
    // Returns the sum of what the tasks returned.
    using Task = std::function<std::size_t(std::size_t task, unsigned worker)>;
    std::size_t forEach(std::size_t tasks, const Task& work, const TaskOptions& options = {});

    // Wakes the calling thread of the forEach running, for its TaskOptions::onRing.
    // REQUIRES: called from a task of that run.
    void ring();

    // The comparer (match/Comparer.h) of worker `worker` of forEach, kept from one run to the
    // next, so that a worker's compares allocate nothing once it has compared prints as large.
    // For that worker's tasks alone. REQUIRES: worker < threads().
    Comparer& comparer(unsigned worker);

private:
    struct Run;
    std::mutex oneCallAtATime_;
    Run* current_ = nullptr;                            // the forEach running, for ring()
    std::unique_ptr<WorkerPool> pool_;                  // identify/WorkerPool.h
    std::vector<std::unique_ptr<Comparer>> comparers_;  // one per worker
};

}  // namespace trel::identify
