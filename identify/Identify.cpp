#include "identify/Identify.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "identify/WorkerPool.h"
#include "match/Comparer.h"
#include "model/PairCode.h"

namespace trel::identify {
namespace {

// The entry of one comparison by `comparer` of the probe it holds, or nothing when a stop
// request cut it short. The refinement may use `threads` threads.
std::optional<RankEntry> compareOne(Comparer& comparer, std::size_t referenceIndex,
                                    PrintView reference, const IdentifyOptions& options,
                                    unsigned threads) {
    CompareOptions limits;
    limits.threads = threads;
    limits.stop = options.stop;
    if (options.timeout.count() > 0) {
        limits.deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::min(options.timeout, std::chrono::duration<double>(1e9)));
    }
    const Comparer::Result comparison = comparer.compare(reference, limits);
    if (!comparison.finished) {
        if (options.stop.stop_requested()) return std::nullopt;
        return RankEntry{referenceIndex, comparison.score, 0, {}, true};
    }
    std::vector<std::int32_t> codes;
    codes.reserve(comparison.pairs.size());
    for (const MatchPair& pair : comparison.pairs) {
        codes.push_back(encodePairCode(pair.probeIndex, pair.refIndex));
    }
    return RankEntry{referenceIndex, comparison.score, static_cast<std::int32_t>(codes.size()),
                     std::move(codes)};
}

// What the workers of one run share with the calling thread. A task done only counts up
// `done`; the calling thread reads it when it reports progress, so no worker ever takes the
// lock or wakes the calling thread but to leave.
struct Run {
    std::atomic<std::size_t> next{0};  // the next task
    std::atomic<unsigned> joined{0};   // workers that have begun, numbering them
    std::atomic<bool> halted{false};   // set by a failed task
    std::atomic<std::size_t> done{0};  // the sum of the finished tasks' results

    std::mutex mutex;
    std::condition_variable left;  // a worker left
    unsigned working = 0;
    std::exception_ptr failure;
};

unsigned orHardware(unsigned threads) {
    if (threads == 0) threads = std::thread::hardware_concurrency();
    return threads != 0 ? threads : 1;  // the hardware could not tell
}

}  // namespace

Identifier::Identifier(unsigned threads)
    : pool_(std::make_unique<WorkerPool>(orHardware(threads))) {
    for (unsigned w = 0; w < pool_->size(); ++w) comparers_.push_back(std::make_unique<Comparer>());
}

Identifier::~Identifier() = default;

unsigned Identifier::threads() const {
    return pool_->size();
}

Comparer& Identifier::comparer(unsigned worker) {
    return *comparers_[worker];
}

std::size_t Identifier::forEach(std::size_t tasks, const Task& work, const TaskOptions& options) {
    std::lock_guard call(oneCallAtATime_);
    const unsigned cap = options.threads != 0 ? options.threads : pool_->size();
    const auto workers = static_cast<unsigned>(std::min<std::size_t>({cap, pool_->size(), tasks}));

    Run run;
    run.working = workers;
    const std::function<void()> serve = [&] {
        const unsigned worker = run.joined.fetch_add(1);
        while (!run.halted.load() && !options.stop.stop_requested()) {
            const std::size_t task = run.next.fetch_add(1);
            if (task >= tasks) break;
            try {
                run.done.fetch_add(work(task, worker));
            } catch (...) {
                std::lock_guard lock(run.mutex);
                if (!run.failure) run.failure = std::current_exception();
                run.halted.store(true);
            }
        }
        // Notified under the lock: once working is 0 the caller may return and `run` go.
        std::lock_guard lock(run.mutex);
        --run.working;
        run.left.notify_one();
    };
    if (workers != 0) pool_->start(serve, workers);

    // Progress is reported from here, so the callback never runs on two threads at once.
    std::size_t reported = 0;
    std::unique_lock lock(run.mutex);
    for (;;) {
        const auto allLeft = [&] { return run.working == 0; };
        bool finished = true;
        if (options.progress) {
            finished = run.left.wait_for(lock, kProgressInterval, allLeft);
        } else {
            run.left.wait(lock, allLeft);
        }
        // Every task of a worker that has left is counted: the lock orders them.
        const std::size_t done = run.done.load();
        if (done != reported && options.progress) {
            lock.unlock();
            options.progress(done);
            lock.lock();
        }
        reported = done;
        if (finished) break;
    }
    lock.unlock();
    if (run.failure) std::rethrow_exception(run.failure);
    return reported;
}

Identification Identifier::identify(const MatchSettings& settings, PrintView probe,
                                    std::span<const PrintView> catalogue,
                                    const IdentifyOptions& options) {
    const std::size_t total = catalogue.size();
    std::vector<std::optional<RankEntry>> entries(total);
    const unsigned cap = options.threads != 0 ? options.threads : pool_->size();
    const auto workers = static_cast<unsigned>(std::min<std::size_t>({cap, pool_->size(), total}));

    // A catalogue smaller than the threads on offer leaves some idle: each comparison's
    // refinement may then use its share of them, so that no more run in all.
    const unsigned offered = std::min(cap, pool_->size());
    const unsigned refinementThreads = workers != 0 && total < offered ? offered / workers : 1;

    TaskOptions each;
    each.threads = cap;
    each.stop = options.stop;
    if (options.progress) {
        each.progress = [&](std::size_t done) { options.progress(done, total); };
    }
    // Each worker's comparer holds the probe, made ready once for all its compares.
    std::vector<std::uint8_t> ready(comparers_.size(), 0);
    forEach(
        total,
        [&](std::size_t i, unsigned worker) -> std::size_t {
            Comparer& mine = comparer(worker);
            if (!ready[worker]) {
                mine.setProbe(settings, probe);
                ready[worker] = 1;
            }
            entries[i] = compareOne(mine, i, catalogue[i], options, refinementThreads);
            return 1;
        },
        each);

    Identification result;
    result.ranking.reserve(total);
    for (std::optional<RankEntry>& entry : entries) {
        if (entry) result.ranking.push_back(std::move(*entry));
    }
    result.stopped = result.ranking.size() < total;
    sortRanking(result.ranking);
    return result;
}

Identification identify(const MatchSettings& settings, PrintView probe,
                        std::span<const PrintView> catalogue, const IdentifyOptions& options) {
    // No more threads than the catalogue has references to compare.
    const auto threads =
        static_cast<unsigned>(std::min<std::size_t>(orHardware(options.threads), catalogue.size()));
    return Identifier(std::max(threads, 1u)).identify(settings, probe, catalogue, options);
}

}  // namespace trel::identify
