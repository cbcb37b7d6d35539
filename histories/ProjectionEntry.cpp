// The one symbol the projection module shows: its table, which the program checks before any
// call.
#include "histories/ProjectionModule.h"
#include "histories/UtmProj.h"

extern "C" __attribute__((visibility("default"))) const trel::histories::ProjectionFunctions*
trel_projection_functions() {
    static const trel::histories::ProjectionFunctions table{
        trel::histories::kProjectionTableVersion, &trel::histories::proj::projectToUtm};
    return &table;
}
