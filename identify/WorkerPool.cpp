#include "identify/WorkerPool.h"

#include <string>

namespace trel::identify {

std::jthread WorkerPool::startThread(std::function<void()> work) {
    return std::jthread(std::move(work));
}

WorkerPool::WorkerPool(unsigned threads, const ThreadStarter& start) {
    workers_.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i) workers_.push_back(start([this, i] { serve(i); }));
    } catch (const std::system_error& e) {
        // The workers already started wait for a job or for quit: without quit, joining them
        // (as the vector's destruction does) would wait for ever.
        quit();
        workers_.clear();
        throw std::system_error(e.code(), "cannot start " + std::to_string(threads) + " threads");
    }
}

WorkerPool::~WorkerPool() {
    quit();
}  // then workers_ joins, before the members it uses go

void WorkerPool::quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

void WorkerPool::start(const std::function<void()>& job, unsigned takingPart) {
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        takingPart_ = takingPart;
        ++generation_;
    }
    wake_.notify_all();
}

void WorkerPool::serve(unsigned index) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void()>* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            if (index >= takingPart_) continue;
            job = job_;
        }
        (*job)();
    }
}

}  // namespace trel::identify
