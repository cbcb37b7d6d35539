// The program's own folder first, by its full path: the loader's own search would go by the
// runpath of the object that calls dlopen, which under AddressSanitizer (whose dlopen stands in
// for the system's) is the sanitizer's library, not the program. RTLD_NOW, so that a module that
// lacks a symbol it needs fails here, with the loader's message, rather than in the middle of a
// command; RTLD_LOCAL keeps its symbols out of every other module's way. Never closed: its
// functions may be called until the end of the run.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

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

// `file` in the folder of the running program, when there is one of that name there; else
// `file` itself, for the system to look for.
std::string besideTheProgram(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return file;
    const std::filesystem::path beside = program.parent_path() / file;
    return std::filesystem::exists(beside, ec) ? beside.string() : file;
}

}  // namespace

ModuleSymbol moduleSymbol(const std::string& file, const char* symbol) {
    void* module = ::dlopen(besideTheProgram(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return {nullptr, oneLine(::dlerror())};
    ::dlerror();
    void* address = ::dlsym(module, symbol);
    if (address == nullptr) return {nullptr, oneLine(::dlerror())};
    return {address, {}};
}

}  // namespace trel::platform
