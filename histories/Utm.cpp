#include "histories/Utm.h"

#include <algorithm>
#include <cmath>

#include "histories/ProjectionModule.h"

namespace trel::histories {
namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

UtmZone utmZoneOf(std::span<const LatLon> positions) {
    std::vector<double> latitudes;
    std::vector<double> longitudes;
    for (const LatLon& position : positions) {
        latitudes.push_back(position.latitude);
        longitudes.push_back(position.longitude);
    }
    // Zone 1 begins at 180 degrees west; 180 east is the last edge of zone 60.
    const double longitude = median(std::move(longitudes));
    const int zone = std::clamp(static_cast<int>(std::floor((longitude + 180.0) / 6.0)) + 1, 1, 60);
    return {zone, median(std::move(latitudes)) >= 0};
}

catalogue::Result<std::vector<Metres>> projectToUtm(UtmZone zone,
                                                    std::span<const LatLon> positions) {
    const ProjectionModule& module = projectionModule();
    if (module.table == nullptr) return {std::nullopt, module.error};
    return module.table->projectToUtm(zone, positions);
}

}  // namespace trel::histories
