// RTLD_NOW, so that a module that lacks a symbol it needs fails here, with the loader's message,
// rather than in the middle of a command. RTLD_LOCAL keeps its symbols out of every other
// module's way. Never closed: its functions may be called until the end of the run.
#include <dlfcn.h>

#include "platform/SharedModule.h"

namespace trel::platform {
namespace {

std::string oneLine(const char* message) {
    std::string line = message != nullptr ? message : "unknown error";
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

}  // namespace

ModuleSymbol moduleSymbol(const std::string& file, const char* symbol) {
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return {nullptr, oneLine(::dlerror())};
    ::dlerror();
    void* address = ::dlsym(module, symbol);
    if (address == nullptr) return {nullptr, oneLine(::dlerror())};
    return {address, {}};
}

}  // namespace trel::platform
