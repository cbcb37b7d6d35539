// The projection module: PROJ, with the network and image libraries it brings (some 40 of
// them, half of what every run would load otherwise), built into a shared module of its own,
// libtrel_projection.so beside the program, opened on the first projection. Only secr's
// detectors are projected; no other run loads PROJ.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "histories/Utm.h"
#include "platform/SharedModule.h"

namespace trel::histories {

// Found as the photo module is (platform/SharedModule.h): beside the program first.
inline constexpr const char* kProjectionModuleFile = "libtrel_projection.so";
inline constexpr const char* kProjectionEntrySymbol = "trel_projection_functions";
// Changed with every change of the table, so that a module of another build is refused.
inline constexpr int kProjectionTableVersion = 1;

struct ProjectionFunctions {
    int version = kProjectionTableVersion;
    catalogue::Result<std::vector<Metres>> (*projectToUtm)(UtmZone zone,
                                                           std::span<const LatLon> positions);
};

using ProjectionModule = platform::ModuleTable<ProjectionFunctions>;

// The projection module, loaded on the first call (from any thread); every later call returns
// the same, failure included.
const ProjectionModule& projectionModule();

}  // namespace trel::histories
