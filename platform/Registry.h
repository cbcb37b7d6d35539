// The three registry operations the UAC query needs, behind an interface so that the query's
// algorithm can be tested against a fake. On Windows systemRegistry() calls the Win32 registry
// API; elsewhere there is no registry and every key is missing.
#pragma once

#include <cstdint>

namespace trel::platform {

class Registry {
public:
    using Key = void*;

    virtual ~Registry() = default;

    // Opens `path` below the local-machine root. Returns true iff the key was opened; *key
    // must then be closed.
    virtual bool openLocalMachineKey(const char* path, Key* key) = 0;

    // Reads the value `name` into buffer[0 .. size-1]. Returns true iff it was read; false
    // also when the data does not fit.
    virtual bool queryValue(Key key, const char* name, unsigned char* buffer,
                            std::uint32_t size) = 0;

    virtual void closeKey(Key key) = 0;
};

Registry& systemRegistry();

}  // namespace trel::platform
