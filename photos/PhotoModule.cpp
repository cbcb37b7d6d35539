#include "photos/PhotoModule.h"

#include <stdexcept>

#include "platform/SharedModule.h"

namespace trel::photos {

Loaded loadModule(const std::string& file) {
    const std::string failed = "cannot load the photo module: ";
    const platform::ModuleSymbol entry = platform::moduleSymbol(file, kEntrySymbol);
    if (entry.address == nullptr) return {nullptr, failed + entry.error};
    using Entry = const Functions* (*)();
    const Functions* functions = reinterpret_cast<Entry>(entry.address)();
    if (functions == nullptr || functions->version != kTableVersion) {
        return {nullptr, failed + file + " comes from another build of trel-compare"};
    }
    return {functions, {}};
}

const Loaded& photoModule() {
    static const Loaded loaded = loadModule(kModuleFile);
    return loaded;
}

const Functions& photoFunctions() {
    const Loaded& loaded = photoModule();
    if (loaded.functions == nullptr) throw std::runtime_error(loaded.error);
    return *loaded.functions;
}

}  // namespace trel::photos
