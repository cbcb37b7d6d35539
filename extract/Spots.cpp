#include "extract/Spots.h"

#include "photos/PhotoModule.h"

namespace trel::extract {

SpotReport findSpots(GreyView image, const Region& region, const SpotOptions& options) {
    return photos::photoFunctions().findSpots(image, region, options);
}

}  // namespace trel::extract
