// A shared module of our own opened while the program runs, so that the libraries it needs are
// loaded only by the runs that use them: dlopen on POSIX systems.
#pragma once

#include <string>

namespace trel::platform {

struct ModuleSymbol {
    void* address = nullptr;  // set iff the module opened and holds the symbol
    std::string error;        // otherwise what the system said, in one line
};

// Opens the module `file` (a file name, looked for as the system looks for libraries: the
// program's runpath first) with every symbol bound at once, and finds `symbol` in it. The module
// stays loaded until the process ends.
ModuleSymbol moduleSymbol(const std::string& file, const char* symbol);

}  // namespace trel::platform
