// The user name Windows gives the process's account, as UTF-8.
#include <windows.h>

#include <lmcons.h>

#include "platform/LoginName.h"

namespace trel::platform {

std::string loginName() {
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size) || size <= 1) return "unknown";
    const int wide = static_cast<int>(size - 1);  // without the terminating zero
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return "unknown";
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, wide, text.data(), bytes, nullptr, nullptr);
    return text;
}

}  // namespace trel::platform
