// On Windows a warning is a message box of its own (no owner window), brought to the front so
// that it is seen even when the calling application is in the background.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace trel::platform {

void showPlatformWarning(const char* text, const char* caption) {
    // Modal: returns once the box is dismissed. The result (which button) tells us nothing.
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

}  // namespace trel::platform
