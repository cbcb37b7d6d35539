#include "photos/PhotoModule.h"

#include <stdexcept>

namespace trel::photos {

Loaded loadModule(const std::string& file) {
    return platform::moduleTable<Functions>(file, kEntrySymbol, kTableVersion, "the photo module");
}

const Loaded& photoModule() {
    static const Loaded loaded = loadModule(kModuleFile);
    return loaded;
}

const Functions& photoFunctions() {
    const Loaded& loaded = photoModule();
    if (loaded.table == nullptr) throw std::runtime_error(loaded.error);
    return *loaded.table;
}

}  // namespace trel::photos
