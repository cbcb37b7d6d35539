// The score bound on its own: where it applies, which pairs it counts on, and that its lowest
// score never lies above a score it bounds. FastPathTest holds whole refinements with the bound
// forced on to the straightforward scoring.
#include "match/ScoreBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "match/Scoring.h"
#include "model/FingerPrint.h"
#include "model/MatchSettings.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"

namespace trel {
namespace {

using test::kNaN;

// Probe elements on a lattice 10 apart, the anchors added.
FingerPrint latticeProbe(const MatchSettings& settings) {
    Print print = test::blankPrint();
    for (int i = 0; i < 9; ++i) {
        test::addEllipse(print, 20 + 10.0 * (i % 3), 20 + 10.0 * (i / 3), 6, 3, 0);
    }
    FingerPrint probe = test::buildPrint(print, settings);
    probe.addAnchors();
    return probe;
}

FingerPrint someReference(const MatchSettings& settings) {
    Print print = test::blankPrint();
    for (int i = 0; i < 9; ++i) test::addEllipse(print, 20 + 7.0 * i, 30, 6, 3, 45);
    FingerPrint reference = test::buildPrint(print, settings);
    reference.addAnchors();
    return reference;
}

TEST(ScoreBound, AppliesOnlyWhereTheWeightsAreBounded) {
    struct Case {
        const char* name;
        MatchSettings settings;
        bool usable;
    };
    MatchSettings noAreaBound, nanAxisBound, areaOnly, nothingDerived;
    noAreaBound.minAreaRatio = 0;
    nanAxisBound.mode = 1;
    nanAxisBound.minAxisRatio = kNaN;
    areaOnly.mode = 2;
    areaOnly.minAxisRatio = 0;  // not read in mode 2
    nothingDerived.mode = 0;
    nothingDerived.minAreaRatio = kNaN;
    const Case cases[] = {{"defaults", MatchSettings{}, true},
                          {"area ratio 0", noAreaBound, false},
                          {"NaN axis ratio in mode 1", nanAxisBound, false},
                          {"mode 2 ignores the axis ratio", areaOnly, true},
                          {"mode 0 weighs everything 1", nothingDerived, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(
            ScoreBound(c.settings, latticeProbe(c.settings), someReference(c.settings)).usable(),
            c.usable)
            << c.name;
    }

    const MatchSettings settings;
    FingerPrint oddAngle = someReference(settings);
    oddAngle.elts.back().angle = 200.0;  // no shaping gives it; a caller's own element may
    EXPECT_FALSE(ScoreBound(settings, latticeProbe(settings), oddAngle).usable());
    Print coincident = test::blankPrint();
    coincident.anchors = {5, 5, 5, 5, 5, 5};
    FingerPrint unnormalised = test::buildPrint(coincident, settings);
    unnormalised.addAnchors();
    EXPECT_FALSE(ScoreBound(settings, latticeProbe(settings), unnormalised).usable());
    // A first axis whose midpoint overflows, though a shrinking move brings it back.
    FingerPrint huge = latticeProbe(settings);
    huge.elts.back().axisEnds[0] = {1.5e308, 0};
    huge.elts.back().axisEnds[1] = {1.5e308, 10};
    EXPECT_FALSE(ScoreBound(settings, huge, someReference(settings)).usable());
}

TEST(ScoreBound, KeepsPairsThatNoOtherProbeElementCanComeAsNear) {
    // The probe's elements lie 10 apart (its anchors farther), so under a move that halves
    // distances another centre is at least 5 away: a pair at 2.4 cannot be displaced, one at
    // 2.6 might be.
    const MatchSettings settings;
    const ScoreBound bound(settings, latticeProbe(settings), someReference(settings));
    ASSERT_TRUE(bound.usable());
    const std::int32_t element = 3 + 4;  // the lattice's middle
    const ScoreBound::Alignment same = bound.under(AffineTransform::identity(), 200.0);
    EXPECT_TRUE(bound.keeps(same, element, 4.9));
    EXPECT_FALSE(bound.keeps(same, element, 5.1));
    const ScoreBound::Alignment halved = bound.under({0.3, -0.4, 7, 0.4, 0.3, -2}, 200.0);
    EXPECT_TRUE(bound.keeps(halved, element, 2.4));
    EXPECT_FALSE(bound.keeps(halved, element, 2.6));
    EXPECT_FALSE(bound.keeps(halved, element, kNaN));
    // A move onto a line brings centres together: nothing is kept.
    const ScoreBound::Alignment flat = bound.under({1, 2, 0, 2, 4, 0}, 200.0);
    EXPECT_FALSE(bound.keeps(flat, element, 0.0));
}

TEST(ScoreBound, LowestLiesBelowEveryScoreTheScoringCanEndWith) {
    const MatchSettings settings;
    const FingerPrint probe = latticeProbe(settings), reference = someReference(settings);
    const ScoreBound bound(settings, probe, reference);
    const std::int32_t r = reference.count(), p = probe.count();
    struct Case {
        double keptSum, sum;
        std::int32_t pairs, remaining;
    };
    // Sums so large that three pairs (whose score ignores the sum) would score lower than
    // more, and sums that the margin for the elements to come outweighs.
    const Case cases[] = {{10, 12, 5, 4},   {10, 10, 8, 0},      {1e12, 1e12, 4, 1},
                          {1e-15, 1, 6, 3}, {0.0, 3.0, 4, 1},    {3, 3, 2, 0},
                          {5, kNaN, 6, 2},  {1e300, 1e300, 6, 2}};
    const ScoreBound::Alignment a = bound.under(AffineTransform::identity(), 200.0);
    for (const Case& c : cases) {
        const double least = bound.leastSum(a, c.keptSum, c.sum, c.remaining);
        EXPECT_FALSE(least > c.keptSum) << "kept " << c.keptSum;
        const double lowest = bound.lowest(least, c.pairs, c.remaining);
        // The least the scoring can end with: the kept terms alone, any number of pairs up to
        // all that can still come.
        for (std::int32_t n = 0; n <= std::min(c.pairs + c.remaining, r); ++n) {
            const double score =
                pairingScore(reference.normFactor, c.keptSum, n, -kAnchorCount, r, p);
            EXPECT_FALSE(lowest > score) << "kept " << c.keptSum << ", " << n << " pairs";
        }
    }
    // With nothing to come the bound is the score to a few units in the last place.
    const double whole = pairingScore(reference.normFactor, 10, 8, -kAnchorCount, r, p);
    EXPECT_GE(bound.lowest(bound.leastSum(a, 10, 10, 0), 8, 0), whole * (1 - 1e-12));
    // Nothing is known of a NaN sum, or of kept terms the margin for those to come swallows.
    EXPECT_TRUE(std::isnan(bound.lowest(bound.leastSum(a, 5, kNaN, 2), 6, 2)));
    EXPECT_TRUE(std::isnan(bound.lowest(bound.leastSum(a, 1e-15, 1, 3), 6, 3)));
}

}  // namespace
}  // namespace trel
