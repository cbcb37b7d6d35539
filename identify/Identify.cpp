#include "identify/Identify.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "identify/WorkerPool.h"
#include "match/Comparer.h"

namespace trel::identify {
namespace {

unsigned orHardware(unsigned threads) {
    if (threads == 0) threads = std::thread::hardware_concurrency();
    return threads != 0 ? threads : 1;  // the hardware could not tell
}

}  // namespace

// What the workers of one run share with the calling thread. A task done only counts up
// `done`; the calling thread reads it when it reports progress, so no worker ever takes the
// lock or wakes the calling thread but to leave or to ring.
struct Identifier::Run {
    std::atomic<std::size_t> next{0};  // the next task
    std::atomic<unsigned> joined{0};   // workers that have begun, numbering them
    std::atomic<bool> halted{false};   // set by a failed task
    std::atomic<std::size_t> done{0};  // the sum of the finished tasks' results

    std::mutex mutex;
    std::condition_variable left;  // a worker left, or a task rang
    unsigned working = 0;
    bool rung = false;
    std::exception_ptr failure;

    void fail(std::exception_ptr e) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::move(e);
        halted.store(true);
    }
};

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

void Identifier::ring() {
    std::lock_guard lock(current_->mutex);
    current_->rung = true;
    current_->left.notify_one();
}

std::size_t Identifier::forEach(std::size_t tasks, const Task& work, const TaskOptions& options) {
    std::lock_guard call(oneCallAtATime_);
    const unsigned cap = options.threads != 0 ? options.threads : pool_->size();
    const auto workers = static_cast<unsigned>(std::min<std::size_t>({cap, pool_->size(), tasks}));

    Run run;
    run.working = workers;
    current_ = &run;
    const std::function<void()> serve = [&] {
        const unsigned worker = run.joined.fetch_add(1);
        while (!run.halted.load() && !options.stop.stop_requested()) {
            const std::size_t task = run.next.fetch_add(1);
            if (task >= tasks) break;
            try {
                run.done.fetch_add(work(task, worker));
            } catch (...) {
                run.fail(std::current_exception());
            }
        }
        // Notified under the lock: once working is 0 the caller may return and `run` go.
        std::lock_guard lock(run.mutex);
        --run.working;
        run.left.notify_one();
    };
    if (workers != 0) pool_->start(serve, workers);

    // Progress is reported from here, so the callback never runs on two threads at once; so
    // is what the tasks hand back by ringing.
    std::size_t reported = 0;
    std::unique_lock lock(run.mutex);
    for (;;) {
        const auto wake = [&] { return run.working == 0 || run.rung; };
        if (options.progress) {
            run.left.wait_for(lock, kProgressInterval, wake);
        } else {
            run.left.wait(lock, wake);
        }
        const bool finished = run.working == 0;
        const bool rung = std::exchange(run.rung, false);
        // Every task of a worker that has left is counted: the lock orders them.
        const std::size_t done = run.done.load();
        lock.unlock();
        // Nothing more is handed back once the run has failed.
        if ((rung || finished) && options.onRing && !run.halted.load()) {
            try {
                options.onRing();
            } catch (...) {
                run.fail(std::current_exception());
            }
        }
        if (done != reported && options.progress) options.progress(done);
        reported = done;
        lock.lock();
        if (finished) break;
    }
    lock.unlock();
    current_ = nullptr;
    if (run.failure) std::rethrow_exception(run.failure);
    return reported;
}

Identification Identifier::identify(const MatchSettings& settings, PrintView probe,
                                    std::span<const PrintView> catalogue,
                                    const IdentifyOptions& options) {
    BatchProbe one;
    one.print = probe;
    Identification result;
    identifyEach(settings, std::span<const BatchProbe>(&one, 1), catalogue, options,
                 [&](std::size_t, Identification&& ranked) { result = std::move(ranked); });
    // A stop that came when every comparison was done leaves the ranking whole.
    result.stopped = result.ranking.size() < catalogue.size();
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
