// Synthetic catalogues: reproducible from the seed, within the requested sizes, and probes
// that really are their individuals moved (the identification tests check that they match).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "synth/SyntheticCatalogue.h"

namespace trel::synth {
namespace {

bool samePrints(const std::vector<Print>& a, const std::vector<Print>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].anchors != b[i].anchors || a[i].records != b[i].records) return false;
    }
    return true;
}

TEST(SyntheticCatalogue, SameSeedSamePrintsOtherSeedOtherPrints) {
    SynthOptions options;
    options.individuals = 20;
    options.probes = 4;
    const SyntheticCatalogue first = synthesize(options);
    const SyntheticCatalogue again = synthesize(options);
    EXPECT_TRUE(samePrints(first.individuals, again.individuals));
    EXPECT_TRUE(samePrints(first.probes, again.probes));
    EXPECT_EQ(first.truth, again.truth);

    options.seed = 2;
    const SyntheticCatalogue other = synthesize(options);
    EXPECT_FALSE(samePrints(first.individuals, other.individuals));
}

TEST(SyntheticCatalogue, SizesSpacingAndRoundingAreAsRequested) {
    SynthOptions options;
    options.individuals = 30;
    options.probes = 10;
    options.minElements = 10;
    options.maxElements = 14;
    options.missing = 0.2;
    options.extra = 0.25;
    const SyntheticCatalogue c = synthesize(options);
    ASSERT_EQ(c.individuals.size(), 30u);
    ASSERT_EQ(c.probes.size(), 10u);
    ASSERT_EQ(c.truth.size(), 10u);
    std::set<std::int32_t> counts;
    for (const Print& p : c.individuals) {
        counts.insert(p.count());
        for (std::int32_t i = 0; i < p.count(); ++i) {
            for (std::int32_t j = 0; j < i; ++j) {
                // Centres are the midpoints of the first axes; rounding moves them < 0.01.
                const double* a = &p.records[9 * static_cast<std::size_t>(i)];
                const double* b = &p.records[9 * static_cast<std::size_t>(j)];
                const double dx = (a[0] + a[2] - b[0] - b[2]) / 2,
                             dy = (a[1] + a[3] - b[1] - b[3]) / 2;
                EXPECT_GE(std::hypot(dx, dy), options.minSpacing - 0.01);
            }
        }
        for (double x : p.records) EXPECT_EQ(std::round(x * 100) / 100, x);
    }
    EXPECT_EQ(*counts.begin(), 10);
    EXPECT_EQ(*counts.rbegin(), 14);
    for (std::size_t i = 0; i < c.probes.size(); ++i) {
        ASSERT_LT(c.truth[i], c.individuals.size());
        const std::int32_t own = c.individuals[c.truth[i]].count();
        const std::int32_t extras = static_cast<std::int32_t>(std::lround(0.25 * own));
        EXPECT_LE(c.probes[i].count(), own + extras) << "probe " << i;
        EXPECT_GE(c.probes[i].count(), extras) << "probe " << i;
        EXPECT_NE(c.probes[i].anchors, c.individuals[c.truth[i]].anchors) << "probe " << i;
    }
}

}  // namespace
}  // namespace trel::synth
