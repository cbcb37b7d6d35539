// A shared module of our own opened while the program runs, so that the libraries it needs are
// loaded only by the runs that use them: dlopen on POSIX systems.
#pragma once

#include <string>

namespace trel::platform {

struct ModuleSymbol {
    void* address = nullptr;  // set iff the module opened and holds the symbol
    std::string error;        // otherwise what the system said, in one line
};

// Opens the module `file` (a file name) from the running program's own folder, or where there is
// none of that name there, as the system looks for libraries (LD_LIBRARY_PATH, the program's
// runpath, the system's folders); with every symbol bound at once, and finds `symbol` in it. The
// module stays loaded until the process ends.
ModuleSymbol moduleSymbol(const std::string& file, const char* symbol);

template <class Table>
struct ModuleTable {
    const Table* table = nullptr;  // set iff the module loaded
    std::string error;             // otherwise why not, in one line
};

// The table of functions a module of ours returns from its entry `symbol` (a function of no
// arguments), refused unless its `version` is `version`: module and program come from one build,
// and the table is plain C++ between them. `what` names the module in the error line.
template <class Table>
ModuleTable<Table> moduleTable(const std::string& file, const char* symbol, int version,
                               const std::string& what) {
    const std::string failed = "cannot load " + what + ": ";
    const ModuleSymbol entry = moduleSymbol(file, symbol);
    if (entry.address == nullptr) return {nullptr, failed + entry.error};
    const Table* table = reinterpret_cast<const Table* (*)()>(entry.address)();
    if (table == nullptr || table->version != version) {
        return {nullptr, failed + file + " comes from another build of trel-compare"};
    }
    return {table, {}};
}

}  // namespace trel::platform
