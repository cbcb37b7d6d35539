// The Win32 registry behind the Registry interface: local-machine keys, opened with the
// default access (RegOpenKeyA), values read whatever their type.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/Registry.h"

namespace trel::platform {

namespace {

class Win32Registry final : public Registry {
public:
    bool openLocalMachineKey(const char* path, Key* key) override {
        HKEY handle = nullptr;
        if (RegOpenKeyA(HKEY_LOCAL_MACHINE, path, &handle) != ERROR_SUCCESS) return false;
        *key = handle;
        return true;
    }

    bool queryValue(Key key, const char* name, unsigned char* buffer, std::uint32_t size) override {
        DWORD type = 0;  // not looked at: the caller reads the bytes whatever the type
        DWORD dataSize = size;
        // Data longer than the buffer gives ERROR_MORE_DATA, a failure like any other.
        return RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &type, buffer, &dataSize) ==
               ERROR_SUCCESS;
    }

    void closeKey(Key key) override { RegCloseKey(static_cast<HKEY>(key)); }
};

}  // namespace

Registry& systemRegistry() {
    static Win32Registry registry;
    return registry;
}

}  // namespace trel::platform
