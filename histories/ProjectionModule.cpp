#include "histories/ProjectionModule.h"

namespace trel::histories {

const ProjectionModule& projectionModule() {
    static const ProjectionModule loaded = platform::moduleTable<ProjectionFunctions>(
        kProjectionModuleFile, kProjectionEntrySymbol, kProjectionTableVersion,
        "the projection module");
    return loaded;
}

}  // namespace trel::histories
