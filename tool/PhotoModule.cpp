#include "tool/PhotoModule.h"

#include "photos/PhotoModule.h"

namespace trel::tool {

bool photoModuleReady(std::string_view command, std::ostream& err) {
    const photos::Loaded& module = photos::photoModule();
    if (module.table == nullptr) err << command << ": " << module.error << '\n';
    return module.table != nullptr;
}

}  // namespace trel::tool
