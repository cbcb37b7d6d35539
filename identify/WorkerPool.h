// Worker threads, started once, that sleep until a job is posted. Each job names how many of
// the workers take part; each of those runs it once. How a job tells its caller that it has
// completed is the job's own business. start() is called from one thread at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace trel::identify {

class WorkerPool {
public:
    // Starts one thread running `work`; throws std::system_error when it cannot. The default
    // starts a std::jthread; tests put a failure in its place.
    using ThreadStarter = std::function<std::jthread(std::function<void()> work)>;
    static std::jthread startThread(std::function<void()> work);

    // Starts `threads` workers. When one cannot be started, those already running are stopped
    // and joined, and std::system_error "cannot start N threads: <reason>" is thrown.
    // REQUIRES: threads > 0.
    explicit WorkerPool(unsigned threads, const ThreadStarter& start = startThread);
    ~WorkerPool();  // wakes the workers and joins them; a job still running finishes first
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned size() const { return static_cast<unsigned>(workers_.size()); }

    // Runs `job` on the first `takingPart` workers.
    // REQUIRES: the previous job has completed; `job` outlives this one.
    void start(const std::function<void()>& job, unsigned takingPart);

private:
    void serve(unsigned index);
    // Tells every worker to return once its job, if any, is done.
    void quit();

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;
    unsigned takingPart_ = 0;
    std::uint64_t generation_ = 0;
    bool quit_ = false;
    std::vector<std::jthread> workers_;  // last, so that it is joined first
};

}  // namespace trel::identify
