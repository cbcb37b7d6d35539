// Without a desktop to show a box on, the warning goes to the standard error stream.
#include <cstdio>

namespace trel::platform {

void showPlatformWarning(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s", caption, text);
}

}  // namespace trel::platform
