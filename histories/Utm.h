// Universal Transverse Mercator: latitude and longitude (WGS84, decimal degrees) projected to
// metres east and north in one 6-degree zone, through PROJ, for programs that need detector
// positions on a plane. The zone is chosen from the data; positions far outside it (more than
// a zone or two) lose accuracy, as UTM does. Each call makes its own PROJ context, so calls are
// safe on any thread. PROJ is the projection module's (histories/ProjectionModule.h).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "catalogue/EncounterFields.h"

namespace trel::histories {

struct UtmZone {
    int zone = 1;  // 1..60
    bool north = true;
    bool operator==(const UtmZone&) const = default;

    // The EPSG code of the zone on WGS84: 326zz north, 327zz south.
    int epsg() const { return (north ? 32600 : 32700) + zone; }
    // "EPSG:32633 (WGS 84 / UTM zone 33N)"
    std::string name() const {
        return "EPSG:" + std::to_string(epsg()) + " (WGS 84 / UTM zone " + std::to_string(zone) +
               (north ? "N" : "S") + ")";
    }
};

struct LatLon {
    double latitude = 0;   // -90..90
    double longitude = 0;  // -180..180
};

struct Metres {
    double x = 0;  // easting
    double y = 0;  // northing
};

// The zone of the median longitude, north or south by the median latitude (the middle one of
// an odd count, the mean of the two middle ones of an even count). REQUIRES: `positions`
// non-empty.
UtmZone utmZoneOf(std::span<const LatLon> positions);

// Every position projected into `zone`, in order; refused with one line naming PROJ's error
// (no database, a position it cannot project).
catalogue::Result<std::vector<Metres>> projectToUtm(UtmZone zone,
                                                    std::span<const LatLon> positions);

}  // namespace trel::histories
