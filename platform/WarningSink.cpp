/*
 * Routes a warning to the replacement sink, or to the platform's own display when none is set.
 */
#include <atomic>

#include "platform/Warning.h"

namespace trel::platform {

void showPlatformWarning(const char* text, const char* caption);  // per platform

namespace {
std::atomic<WarningSink> replacementSink{nullptr};
}

void showWarning(const char* text, const char* caption) {
    // Loaded once, so a concurrent swap cannot null the tested pointer.
    if (WarningSink sink = replacementSink.load()) {
        sink(text, caption);
    } else {
        showPlatformWarning(text, caption);
    }
}

WarningSink setWarningSink(WarningSink sink) {
    return replacementSink.exchange(sink);
}

}  // namespace trel::platform
