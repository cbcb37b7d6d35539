#include "render/PngPicture.h"

#include "photos/PhotoModule.h"

namespace trel::render {

std::optional<std::string> writeSvgAsPng(const std::string& svg, const std::string& path) {
    const photos::Loaded& module = photos::photoModule();
    if (module.table == nullptr) return module.error;
    return module.table->writeSvgAsPng(svg, path);
}

}  // namespace trel::render
