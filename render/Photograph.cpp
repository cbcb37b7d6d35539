#include "render/Photograph.h"

#include "photos/PhotoModule.h"

namespace trel::render {

PhotographRead linkedPhotograph(const std::string& path, const std::string& fromFolder) {
    const photos::Loaded& module = photos::photoModule();
    if (module.table == nullptr) return {std::nullopt, module.error};
    return module.table->linkedPhotograph(path, fromFolder);
}

PhotographRead embeddedPhotograph(const std::string& path) {
    const photos::Loaded& module = photos::photoModule();
    if (module.table == nullptr) return {std::nullopt, module.error};
    return module.table->embeddedPhotograph(path);
}

}  // namespace trel::render
