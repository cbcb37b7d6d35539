#include "histories/Utm.h"

#include <gtest/gtest.h>

#include <vector>

namespace trel::histories {
namespace {

struct ZoneCase {
    std::vector<LatLon> positions;
    UtmZone zone;
};

TEST(UtmTest, ZoneOfTheMedianPosition) {
    const std::vector<ZoneCase> cases = {
        {{{45, 15}}, {33, true}},
        {{{-41.3, 174.8}}, {60, false}},
        {{{10, -180}}, {1, true}},
        {{{10, 180}}, {60, true}},  // the last edge of zone 60, not a zone 61
        {{{0, 0}}, {31, true}},     // the equator counts as north
        {{{0, -0.0001}}, {30, true}},
        {{{-0.5, 2.9}}, {31, false}},
        // The median, not the mean: one far-off position does not move the zone.
        {{{50, 8}, {51, 8.5}, {-30, 120}}, {32, true}},
        // An even count: the mean of the two middle ones (5.5 and 6.5 → 6, zone 32).
        {{{1, 5.5}, {2, 6.5}, {-3, 1}, {-4, 9}}, {32, false}},
    };
    for (const ZoneCase& c : cases) {
        const UtmZone zone = utmZoneOf(c.positions);
        EXPECT_EQ(zone, c.zone) << zone.name();
    }
    EXPECT_EQ((UtmZone{33, true}).name(), "EPSG:32633 (WGS 84 / UTM zone 33N)");
    EXPECT_EQ((UtmZone{7, false}).epsg(), 32707);
}

TEST(UtmTest, ProjectsToMetresInTheZone) {
    // On the central meridian (15 east in zone 33) the easting is the false easting, and the
    // northing is the meridian arc scaled by 0.9996: 4984944.378 m to 45 degrees on WGS84.
    // South of the equator the northing counts up from a false 10000 km.
    const std::vector<LatLon> positions = {{0, 15}, {45, 15}, {-45, 15}};
    const auto north = projectToUtm({33, true}, positions);
    ASSERT_TRUE(north.value) << north.error;
    EXPECT_NEAR((*north.value)[0].x, 500000.0, 0.001);
    EXPECT_NEAR((*north.value)[0].y, 0.0, 0.001);
    EXPECT_NEAR((*north.value)[1].x, 500000.0, 0.001);
    EXPECT_NEAR((*north.value)[1].y, 4982950.400, 0.01);
    const auto south = projectToUtm({33, false}, positions);
    ASSERT_TRUE(south.value) << south.error;
    EXPECT_NEAR((*south.value)[2].y, 10000000.0 - 4982950.400, 0.01);
    // East of the central meridian is east of the false easting.
    const auto east = projectToUtm({33, true}, std::vector<LatLon>{{45, 16}});
    ASSERT_TRUE(east.value) << east.error;
    EXPECT_GT((*east.value)[0].x, 500000.0 + 78000.0);  // about 78.8 km per degree at 45
    EXPECT_LT((*east.value)[0].x, 500000.0 + 79500.0);
}

}  // namespace
}  // namespace trel::histories
