// The shortcuts of the alignment scorer's element tests, against what they stand for: the ratio
// windows against the division they spare, around the thresholds to the last bit; and the
// neighbour lists against a brute-force ranking of each reference element's neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "match/AlignLanes.h"
#include "match/AlignedElement.h"
#include "match/Compatibility.h"
#include "match/GridLanes.h"
#include "match/NeighbourLists.h"
#include "match/ReferenceIndex.h"
#include "model/FingerPrint.h"
#include "tests/support/Bits.h"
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

// The one-comparison forms against the expressions they stand for, over the values where
// comparisons go astray: NaN, infinities, signed zeros, equal operands.
TEST(ElementTestForms, DecideAsTheirExpressions) {
    const std::array<double, 9> values{0.0, -0.0, 0.5, 0.666, 1.0, -1.0, kInf, -kInf, kNaN};
    for (const double x : values) {
        for (const double y : values) {
            ASSERT_TRUE(test::sameBits(chooseIfBelow(x, y, 180.0 + x, x), x < y ? 180.0 + x : x))
                << x << " < " << y;
            // ratioPasses(v, r, least) with the quotient x / 1 (NaN / 1 for NaN) and the
            // threshold y.
            if (!(x >= 0.0 && x <= 1.0) && !std::isnan(x)) continue;
            const bool passes = !(x < y) && !std::isnan(x);
            ASSERT_EQ(ratioPasses(x, 1.0, y), passes) << x << " against " << y;
        }
    }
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
    }
    // Of values spread around v, the windows decide all but those next to a threshold.
    EXPECT_GT(decided, scattered - scattered / 1000);
}

// Where two aligned elements first differ, field by field and bit for bit, or "".
std::string alignedDifference(const AlignedElement& a, const AlignedElement& b) {
    auto same = [](double x, double y) { return test::sameBits(x, y); };
    auto window = [&](const RatioWindow& x, const RatioWindow& y) {
        return x.valid == y.valid && same(x.failBelow, y.failBelow) &&
               same(x.passFrom, y.passFrom) && same(x.passTo, y.passTo) &&
               same(x.failAbove, y.failAbove);
    };
    if (!same(a.center.x, b.center.x) || !same(a.center.y, b.center.y)) return "centre";
    if (a.degenerate != b.degenerate) return "degenerate";
    if (!same(a.area, b.area)) return "area";
    if (!same(a.axisRatio, b.axisRatio)) return "axis ratio";
    if (a.oriented != b.oriented) return "oriented";
    if (a.oriented && (!same(a.dx, b.dx) || !same(a.dy, b.dy))) return "direction";
    if (a.angleKnown != b.angleKnown || !same(a.angle, b.angle) || !same(a.value, b.value)) {
        return "angle or value";
    }
    if (a.framed != b.framed) return "framed";
    if (a.framed && !window(a.areaWindow, b.areaWindow)) return "area window";
    if (a.framed && !window(a.axisRatioWindow, b.axisRatioWindow)) return "axis ratio window";
    return "";
}

// The lane widths this processor runs (four only with AVX).
const std::vector<LaneWidth> kWidths = [] {
    std::vector<LaneWidth> widths;
    for (LaneWidth w : {LaneWidth::two, LaneWidth::four}) {
        if (available(w)) widths.push_back(w);
    }
    return widths;
}();

// Values in [lo, hi) and now and then one where comparisons go astray, and elements of them:
// some degenerate, some without an axis ratio or an angle.
struct OddElements {
    test::Random& random;

    double operator()(double lo, double hi) const {
        static constexpr std::array<double, 9> kOdd{0.0,    -0.0,  kNaN,   kInf,    -1.0,
                                                    1e-310, 1e300, 5e-324, 0x1p-400};
        return random.chance(0.1) ? kOdd[random.below(kOdd.size())] : random.uniform(lo, hi);
    }
    Element element() const {
        Element e;
        e.center = {1.0, 2.0};
        if (random.chance(0.1)) e.axisEnds[0] = e.center;  // degenerate
        e.area = (*this)(0.0, 40.0);
        e.axisRatio = random.chance(0.2) ? -1.0 : (*this)(0.0, 1.0);
        e.angle = random.chance(0.3) ? -1.0 : (*this)(0.0, 180.0);
        e.value = (*this)(0.0, 1.0);
        return e;
    }
};

// What a framed element's windows refuse outright, as a grid's run test reads it, against the
// whole test: never an element that the test passes, and, where the frame makes them, the
// elements beyond the windows.
TEST(AlignedElement, RefusesOnlyWhatTheTestFails) {
    test::Random random(19);
    OddElements draw{random};
    auto element = [&] { return draw.element(); };
    std::int64_t refused = 0;
    for (int n = 0; n < 100000; ++n) {
        MatchSettings s;
        s.mode = static_cast<std::int32_t>(random.below(5));
        s.minAreaRatio = draw(0.05, 1.0);
        s.minAxisRatio = draw(0.05, 1.0);
        const Element probe = element();
        Element reference = element();
        // Often at the thresholds, to the last bit, where a window could go astray.
        auto near = [&](double v, double least) {
            const double edge = random.chance(0.5) ? v * least : v / least;
            return stepsFrom(edge, static_cast<int>(random.below(9)) - 4);
        };
        if (random.chance(0.4)) reference.area = near(probe.area, s.minAreaRatio);
        if (random.chance(0.4) && reference.axisRatio > -1.0) {
            reference.axisRatio = near(probe.axisRatio, s.minAxisRatio);
        }
        AlignedElement p;
        p.standAs(probe);
        if (random.chance(0.9)) p.frame(s, WindowSettings::of(s));
        GridLanes lanes;
        lanes.resize(1);
        lanes.set(0, reference.center, reference.area, reference.axisRatio);
        double d[1 + GridLanes::kPadding];
        const bool offered =
            RunTest<LaneWidth::one>(lanes, reference.center, kInf, p.refusals()).offered(0, 1, d) !=
            0;
        if (isCompatible(probe, reference, s)) {
            ASSERT_TRUE(offered) << "case " << n << ", mode " << s.mode;
        }
        refused += !offered;
    }
    EXPECT_GT(refused, 10000);  // the windows refuse often enough to be tested
}

TEST(AlignLanes, GiveWhatAlignGivesElementByElement) {
    test::Random random(12);
    const std::array<double, 8> odd{0.0, -0.0, kNaN, kInf, -kInf, 1e-310, 1e300, 5e-324};
    const std::array<std::int32_t, 6> modes{0, 1, 2, 3, 7, -1};
    const std::array<double, 5> thresholds{0.5, 0.666, 1.0, 2.0, kNaN};
    for (int round = 0; round < 2000; ++round) {
        MatchSettings s;
        s.mode = modes[random.below(modes.size())];
        s.minAreaRatio = thresholds[random.below(thresholds.size())];
        s.minAxisRatio = thresholds[random.below(thresholds.size())];
        // Elements of every kind: round and elongated, equal axes, degenerate ones (the anchors'
        // shape), and special coordinates.
        std::vector<Element> elements(1 + random.below(13));
        for (Element& e : elements) {
            const double cx = random.uniform(-100, 100), cy = random.uniform(-100, 100);
            const double first = random.uniform(0, 20), second = first * random.uniform(0, 1.2);
            const double turn = random.uniform(0, kPi);
            const double ux = std::cos(turn), uy = std::sin(turn);
            e.axisEnds[0] = {cx + ux * first / 2, cy + uy * first / 2};
            e.axisEnds[1] = {cx - ux * first / 2, cy - uy * first / 2};
            e.axisEnds[2] = {cx - uy * second / 2, cy + ux * second / 2};
            e.axisEnds[3] = {cx + uy * second / 2, cy - ux * second / 2};
            if (random.chance(0.1)) e.axisEnds[1] = e.axisEnds[0];
            if (random.chance(0.1)) e.axisEnds[3] = e.axisEnds[2];
            if (random.chance(0.05)) e.axisEnds[random.below(4)].x = odd[random.below(odd.size())];
            e.value = random.chance(0.1) ? kNaN : random.unit();
        }
        AffineTransform t{random.uniform(-2, 2), random.uniform(-2, 2), random.uniform(-50, 50),
                          random.uniform(-2, 2), random.uniform(-2, 2), random.uniform(-50, 50)};
        if (random.chance(0.1)) t = {1e15, 3e14, -2e15, 7e14, -1e15, 5e13};
        if (random.chance(0.05)) t.c = 1e17;  // rounds the first axis onto one point
        const PackedEnds ends(elements);
        std::vector<AlignedElement> one(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) one[i].align(elements[i], t, s);
        // In two stretches, as a scoring that may give up aligns them.
        const std::size_t split = random.below(elements.size() + 1);
        for (const LaneWidth width : kWidths) {
            std::vector<AlignedElement> lanes(elements.size());
            alignAll(ends, elements, 0, split, t, s, lanes.data(), width);
            alignAll(ends, elements, split, elements.size(), t, s, lanes.data(), width);
            for (std::size_t i = 0; i < elements.size(); ++i) {
                ASSERT_EQ(alignedDifference(lanes[i], one[i]), "")
                    << "round " << round << ", element " << i << " of " << elements.size()
                    << ", mode " << s.mode << ", lanes " << static_cast<int>(width);
            }
        }
        // The windows, made for a search, are RatioWindow's.
        for (AlignedElement& e : one) {
            e.frame(s, WindowSettings::of(s));
            const RatioWindow area =
                WindowSettings::of(s).area
                    ? RatioWindow::around(e.area, s.minAreaRatio, 1.0 / s.minAreaRatio)
                    : RatioWindow{};
            ASSERT_TRUE(e.framed);
            ASSERT_EQ(e.areaWindow.valid, area.valid);
            ASSERT_TRUE(test::sameBits(e.areaWindow.passFrom, area.passFrom));
        }
    }
}

TEST(AlignLanes, WeighAsPairWeightDoesPairByPair) {
    test::Random random(13);
    // Attributes as the elements carry them: areas and ratios of every size, the -1 of "not
    // defined", zeros and the special values; angles on both sides of the fold.
    const std::array<double, 10> areas{0, 1, 2.5, 100, 1e-300, 1e300, -1, kNaN, kInf, 0.25};
    const std::array<double, 8> ratios{-1, 0.3, 0.5, 0.666, 1, 0, kNaN, 1.5};
    const std::array<double, 9> angles{-1, 0, 10, 89.5, 90, 135, 180, 179.99, kNaN};
    for (int round = 0; round < 20000; ++round) {
        const std::int32_t mode = std::array<std::int32_t, 5>{0, 1, 2, 3, 7}[random.below(5)];
        const std::int32_t n = 1 + static_cast<std::int32_t>(random.below(11));
        std::vector<AlignedElement> probe(static_cast<std::size_t>(n));
        std::vector<ReferenceIndex::Entry> ref(static_cast<std::size_t>(n));
        PairAttributes pairs(probe.size());
        for (std::size_t k = 0; k < probe.size(); ++k) {
            AlignedElement& p = probe[k];
            p.area = random.chance(0.5) ? random.uniform(0, 50) : areas[random.below(areas.size())];
            p.axisRatio =
                random.chance(0.5) ? random.uniform(0, 1) : ratios[random.below(ratios.size())];
            // An angle not yet read is -1.
            p.angleKnown = random.chance(0.7);
            p.angle = !p.angleKnown        ? -1.0
                      : random.chance(0.5) ? random.uniform(0, 180)
                                           : angles[random.below(9)];
            ReferenceIndex::Entry& r = ref[k];
            r.areaOf = random.chance(0.5) ? random.uniform(0, 50) : areas[random.below(10)];
            r.axisRatioOf = random.chance(0.5) ? random.uniform(0, 1) : ratios[random.below(8)];
            r.angleOf = random.chance(0.5) ? random.uniform(0, 180) : angles[random.below(9)];
            pairs.set(k, p, r, random.chance(0.9) ? random.uniform(0, 100) : kNaN);
        }
        // In two stretches, as a pairing that looks at its bound between them weighs them.
        const std::size_t split = random.below(probe.size() + 1);
        for (const LaneWidth width : kWidths) {
            std::vector<double> distance(probe.size()), weight(probe.size());
            std::vector<MatchPair> out(probe.size());
            double sum = 0.5, expected = 0.5;
            weighAll(pairs, 0, split, mode, distance.data(), weight.data(), out.data(), &sum,
                     width);
            weighAll(pairs, split, probe.size(), mode, distance.data(), weight.data(), out.data(),
                     &sum, width);
            for (std::size_t k = 0; k < probe.size(); ++k) {
                ASSERT_TRUE(test::sameBits(distance[k], std::sqrt(pairs.squared[k])))
                    << "round " << round;
                ASSERT_TRUE(test::sameBits(out[k].distance, distance[k])) << "round " << round;
                expected = expected + pairWeight(probe[k], ref[k], mode) * distance[k];
                ASSERT_TRUE(test::sameBits(weight[k], pairWeight(probe[k], ref[k], mode)))
                    << "round " << round << ", pair " << k << ", mode " << mode << ", lanes "
                    << static_cast<int>(width) << ": " << weight[k] << " vs "
                    << pairWeight(probe[k], ref[k], mode);
            }
            // The sum to the bit, but for which NaN: of two NaN operands an addition returns
            // the one the compiler happened to put first, and a + b may be compiled either way.
            ASSERT_TRUE(test::sameBits(sum, expected) || (std::isnan(sum) && std::isnan(expected)))
                << "round " << round;
        }
    }
}

TEST(NeighbourLists, RankTheNeighboursAsABruteForceScan) {
    test::DefaultSettings defaults;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const test::RandomCompare c = test::randomCompare(seed, 1, 60);
        FingerPrint reference = test::buildPrint(c.reference, c.settings);
        reference.addAnchors();
        const ReferenceIndex index(reference);
        for (std::int32_t count : {0, 1, 3, 8, ReferenceIndex::kMaxNeighbours}) {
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

TEST(NeighbourLists, RefuseACountBeyondTheirBuffer) {
    test::DefaultSettings defaults;
    const test::RandomCompare c = test::randomCompare(1, 1, 60);
    FingerPrint reference = test::buildPrint(c.reference, c.settings);
    reference.addAnchors();
    const ReferenceIndex index(reference);
    std::vector<std::int32_t> near(ReferenceIndex::kMaxNeighbours + 1);
    std::vector<double> distances(near.size());
    double beyond = 0;
    for (std::int32_t count : {-1, ReferenceIndex::kMaxNeighbours + 1}) {
        EXPECT_THROW(index.nearestOthers(0, count, near.data(), distances.data(), &beyond),
                     std::invalid_argument)
            << count;
    }
}

}  // namespace
}  // namespace trel
