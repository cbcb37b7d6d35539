#include "render/Photograph.h"

#include "photos/PhotoModule.h"

namespace trel::render {

PhotographRead linkedPhotograph(const std::string& path, const std::string& fromFolder) {
    const photos::Loaded& module = photos::photoModule();
    if (module.functions == nullptr) return {std::nullopt, module.error};
    return module.functions->linkedPhotograph(path, fromFolder);
}

PhotographRead embeddedPhotograph(const std::string& path) {
    const photos::Loaded& module = photos::photoModule();
    if (module.functions == nullptr) return {std::nullopt, module.error};
    return module.functions->embeddedPhotograph(path);
}

}  // namespace trel::render
