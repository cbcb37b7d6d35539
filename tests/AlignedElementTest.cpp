// The shortcuts of the alignment scorer's element tests, against what they stand for: the ratio
// windows against the division they spare, around the thresholds to the last bit; and the
// neighbour lists against a brute-force ranking of each reference element's neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "match/AlignedElement.h"
#include "match/NeighbourLists.h"
#include "match/ReferenceIndex.h"
#include "model/FingerPrint.h"
#include "tests/support/Prints.h"
#include "tests/support/RandomPrints.h"

namespace trel {
namespace {

using test::kInf;
using test::kNaN;

// r a few steps of the last bit away from x, either way.
double stepsFrom(double x, int steps) {
    for (; steps > 0; --steps) x = std::nextafter(x, kInf);
    for (; steps < 0; ++steps) x = std::nextafter(x, -kInf);
    return x;
}

TEST(RatioWindow, DecidesAsTheDivision) {
    test::Random random(11);
    const std::array<double, 8> thresholds{0.5, 0.666, 0.25, 1.0, 0.1, 0x1p-400, 0.9999, 1e-3};
    const std::array<double, 6> odd{0.0, -1.0, kNaN, kInf, 1e-310, 1e300};
    std::int64_t decided = 0, scattered = 0;
    for (int n = 0; n < 200000; ++n) {
        const double least = thresholds[random.below(thresholds.size())];
        // Values of every magnitude the window admits, and some beyond.
        const double v = random.chance(0.05) ? odd[random.below(odd.size())]
                                             : std::ldexp(1.0 + random.unit(),
                                                          static_cast<int>(random.below(60)) - 30);
        double r;
        const std::size_t kind = random.below(4);
        switch (kind) {
            case 0:
                r = stepsFrom(v * least, static_cast<int>(random.below(9)) - 4);
                break;
            case 1:
                r = stepsFrom(v / least, static_cast<int>(random.below(9)) - 4);
                break;
            case 2:
                r = v * random.uniform(0.0, 3.0);
                break;
            default:
                r = random.chance(0.5) ? odd[random.below(odd.size())] : v;
                break;
        }
        const RatioWindow w =
            RatioWindow::fits(least) ? RatioWindow::around(v, least, 1.0 / least) : RatioWindow{};
        ASSERT_EQ(w.passes(v, r, least), ratioPasses(v, r, least))
            << "v " << v << ", r " << r << ", least " << least;
        if (kind == 2 && w.valid) {
            ++scattered;
            if ((r < w.failBelow) | (r > w.failAbove) | ((r >= w.passFrom) & (r <= w.passTo))) {
                ++decided;
            }
        }
        // A range is ruled out only if the test fails at both its ends, and so inside.
        const double other = r * random.uniform(0.5, 2.0);
        const double lo = std::min(r, other), hi = std::max(r, other);
        if (!w.mayPass(v, lo, hi, least)) {
            ASSERT_FALSE(ratioPasses(v, lo, least)) << "v " << v << ", lo " << lo;
            ASSERT_FALSE(ratioPasses(v, hi, least)) << "v " << v << ", hi " << hi;
        }
    }
    // Of values spread around v, the windows decide all but those next to a threshold.
    EXPECT_GT(decided, scattered - scattered / 1000);
}

TEST(NeighbourLists, RankTheNeighboursAsABruteForceScan) {
    test::DefaultSettings defaults;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const test::RandomCompare c = test::randomCompare(seed, 1, 60);
        FingerPrint reference = test::buildPrint(c.reference, c.settings);
        reference.addAnchors();
        const ReferenceIndex index(reference);
        for (std::int32_t count : {0, 1, 3, 8}) {
            for (std::int32_t e = 0; e < index.size(); ++e) {
                // Every other indexed centre, by the scoring's squared distance from e's.
                const ReferenceIndex::Entry& self = index.entry(e);
                std::vector<double> all;
                for (std::int32_t o = 0; o < index.size(); ++o) {
                    if (o == e) continue;
                    const double dx = index.entry(o).x - self.x, dy = index.entry(o).y - self.y;
                    all.push_back(dx * dx + dy * dy);
                }
                std::sort(all.begin(), all.end());
                std::vector<std::int32_t> near(static_cast<std::size_t>(count));
                std::vector<double> distances(static_cast<std::size_t>(count));
                double beyond = 0;
                const std::int32_t n =
                    index.nearestOthers(e, count, near.data(), distances.data(), &beyond);
                ASSERT_EQ(n, std::min<std::int32_t>(count, index.size() - 1)) << "seed " << seed;
                for (std::int32_t k = 0; k < n; ++k) {
                    ASSERT_EQ(distances[static_cast<std::size_t>(k)],
                              all[static_cast<std::size_t>(k)])
                        << "seed " << seed << ", entry " << e << ", neighbour " << k;
                }
                const double next = all.size() > static_cast<std::size_t>(n)
                                        ? all[static_cast<std::size_t>(n)]
                                        : kInf;
                ASSERT_EQ(beyond, next) << "seed " << seed << ", entry " << e;
            }
        }
    }
}

}  // namespace
}  // namespace trel
