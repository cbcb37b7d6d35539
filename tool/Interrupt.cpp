#include "tool/Interrupt.h"

#include <atomic>
#include <csignal>

namespace trel::tool {
namespace {

// Lock-free, so that the handler may set it.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction gPrevious {};

extern "C" void onInterrupt(int) {
    gInterrupted.store(true);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    gInterrupted.store(false);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Handled once: the next Ctrl-C finds the default action again and ends the process.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(SIGINT, &action, &gPrevious);
}

InterruptCatcher::~InterruptCatcher() {
    sigaction(SIGINT, &gPrevious, nullptr);
}

bool InterruptCatcher::interrupted() {
    return gInterrupted.load();
}

}  // namespace trel::tool
