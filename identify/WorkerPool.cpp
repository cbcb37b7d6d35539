#include "identify/WorkerPool.h"

namespace trel {

WorkerPool::WorkerPool(unsigned threads) {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this, i] { serve(i); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}  // then workers_ joins, before the members it uses go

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

}  // namespace trel
