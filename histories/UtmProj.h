// What the projection module does: positions projected with PROJ. Only the module is built from
// this (histories/ProjectionModule.h); the rest of the program reaches it through
// histories/Utm.h.
#pragma once

#include <span>
#include <vector>

#include "histories/Utm.h"

namespace trel::histories::proj {

catalogue::Result<std::vector<Metres>> projectToUtm(UtmZone zone,
                                                    std::span<const LatLon> positions);

}  // namespace trel::histories::proj
