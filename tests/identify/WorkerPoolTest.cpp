// The worker pool when a thread cannot be started: the workers already running are stopped and
// joined, and the failure comes out as one exception that names the count, instead of a
// constructor that waits for ever on workers no one tells to quit.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include "identify/WorkerPool.h"

namespace trel::identify {
namespace {

TEST(WorkerPool, AThreadThatCannotStartStopsTheOthersAndSaysHowMany) {
    std::atomic<int> running{0};
    int started = 0;
    // Starts three workers, each counted while it runs, and fails the fourth as a process at
    // its thread limit would.
    const WorkerPool::ThreadStarter failFourth = [&](std::function<void()> work) {
        if (++started == 4) throw std::system_error(EAGAIN, std::generic_category());
        return std::jthread([&running, work = std::move(work)] {
            ++running;
            work();
            --running;
        });
    };

    std::promise<std::string> thrown;
    std::future<std::string> result = thrown.get_future();
    std::thread attempt([&] {
        try {
            WorkerPool pool(8, failFourth);
            thrown.set_value("");
        } catch (const std::system_error& e) {
            thrown.set_value(e.what());
        }
    });
    // A pool that waits for its workers is the fault under test: fail, don't hang the suite.
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the pool's constructor waits for ever";
        std::_Exit(1);
    }
    attempt.join();
    EXPECT_EQ(result.get(), "cannot start 8 threads: Resource temporarily unavailable");
    EXPECT_EQ(started, 4);
    EXPECT_EQ(running.load(), 0);  // the three were joined, not left behind
}

}  // namespace
}  // namespace trel::identify
