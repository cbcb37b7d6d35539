// The grid search against the brute-force in-order scan of the scoring (the oracle's search,
// tests/reference), on seeded random prints
// full of equal distances: probes on reference centres, on midpoints between two of them and on
// lattice points; limits at candidates' exact distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "match/AlignedElement.h"
#include "match/Compatibility.h"
#include "match/GridLanes.h"
#include "match/ReferenceIndex.h"
#include "match/Scoring.h"
#include "model/FingerPrint.h"
#include "tests/reference/ReferenceMatcher.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"
#include "tests/support/RandomPrints.h"

namespace trel {
namespace {

// A compatibility test that counts its calls; what it refuses outright is what the probe
// element's windows refuse (match/AlignedElement.h), or nothing.
struct Counted {
    const Element* probe;
    const FingerPrint* reference;
    RefusalWindows refused;
    std::vector<int>* calls;
    // The scan asks by index, the index by its entry.
    bool operator()(std::int32_t j) const {
        ++(*calls)[static_cast<std::size_t>(j)];
        return isCompatible(*probe, reference->elts[static_cast<std::size_t>(j)],
                            MatchSettings::current());
    }
    bool operator()(const ReferenceIndex::Entry& e) const { return (*this)(e.index); }
    bool single(const ReferenceIndex::Entry& e) const { return (*this)(e.index); }
    void beforeSearch() const {}
    RefusalWindows refusals() const { return refused; }
};

#if TREL_AVX_LANES
// The run test in four lanes, which only code compiled for AVX may run.
[[gnu::target("avx"), gnu::noinline]] std::uint64_t offeredInFourLanes(
    const GridLanes& lanes, const Point& p, double bound, const RefusalWindows& w,
    std::size_t begin, std::size_t count, double* d) {
    return RunTest<LaneWidth::four>(lanes, p, bound, w).offered(begin, count, d);
}
#endif

// What the windows of `probe`, framed under the settings, refuse.
RefusalWindows windowsOf(const Element& probe) {
    const MatchSettings& s = MatchSettings::current();
    AlignedElement framed;
    framed.standAs(probe);
    framed.frame(s, WindowSettings::of(s));
    return framed.refusals();
}

// The scan's distances and mask in every lane width this processor runs against the scalar
// code: the same bits (a NaN for a NaN) for NaN, infinite and huge coordinates, reaches exactly
// at a distance, and NaN padding that is below nothing.
TEST(ReferenceIndex, ScanLanesAreTheScalarOnes) {
    test::Random random(7);
    const std::array<double, 8> odd{0.0, -0.0, 1e308, -1e308, 5e-324, 1.0, test::kInf, test::kNaN};
    auto coordinate = [&] {
        return random.chance(0.2) ? odd[random.below(odd.size())] : random.uniform(-10.0, 10.0);
    };
    for (int n = 0; n < 20000; ++n) {
        const std::size_t count = 4 * (1 + random.below(kMaxScanned / 4));
        std::vector<double> xs(count), ys(count);
        for (std::size_t k = 0; k < count; ++k) {
            xs[k] = coordinate();
            ys[k] = coordinate();
        }
        const Point p{coordinate(), coordinate()};
        std::vector<double> scalar(count);
        squaredDistancesBelow(xs.data(), ys.data(), count, p, 0.0, scalar.data(), LaneWidth::one);
        // A reach anywhere, special, or exactly at one of the distances (then not below it).
        double reach = random.uniform(0.0, 200.0);
        if (random.chance(0.1)) reach = random.chance(0.5) ? test::kNaN : test::kInf;
        if (random.chance(0.3)) reach = scalar[random.below(count)];
        std::uint64_t expected = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (scalar[k] < reach) expected |= std::uint64_t{1} << k;
        }
        for (LaneWidth width :
             {LaneWidth::one, LaneWidth::two, LaneWidth::four, LaneWidth::widest}) {
            if (!available(width)) continue;
            std::vector<double> lanes(count);
            EXPECT_EQ(
                squaredDistancesBelow(xs.data(), ys.data(), count, p, reach, lanes.data(), width),
                expected)
                << "case " << n;
            // Which of two NaN operands an operation returns is the compiler's choice, and a NaN
            // distance is below nothing whatever its bits: any NaN stands for a NaN.
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_TRUE(std::isnan(scalar[k]) ? std::isnan(lanes[k])
                                                  : test::sameBits(lanes[k], scalar[k]))
                    << "case " << n << ", " << k;
            }
        }
    }
}

// A grid's run test in every lane width this processor runs against the one-by-one code: the
// same mask, and the same distances (a NaN for a NaN), for runs of any length from any entry,
// NaN, infinite and huge coordinates and attributes, bounds exactly at a distance, and windows
// exactly at an attribute.
TEST(ReferenceIndex, RunLanesAreTheScalarOnes) {
    test::Random random(11);
    const std::array<double, 8> odd{0.0, -0.0, 1e308, -1e308, 5e-324, 1.0, test::kInf, test::kNaN};
    auto value = [&](double lo, double hi) {
        return random.chance(0.15) ? odd[random.below(odd.size())] : random.uniform(lo, hi);
    };
    for (int n = 0; n < 20000; ++n) {
        const std::size_t size = 1 + random.below(100);
        GridLanes lanes;
        lanes.resize(size);
        for (std::size_t k = 0; k < size; ++k) {
            lanes.set(k, {value(-10.0, 10.0), value(-10.0, 10.0)}, value(0.0, 4.0),
                      random.chance(0.2) ? -1.0 : value(0.0, 1.0));
        }
        const Point p{value(-10.0, 10.0), value(-10.0, 10.0)};
        const std::size_t begin = random.below(size);
        const std::size_t count = 1 + random.below(std::min(size - begin, GridLanes::kMaxRun));
        std::vector<double> scalar(count + GridLanes::kPadding);
        RunTest<LaneWidth::one>(lanes, p, 0.0, {}).offered(begin, count, scalar.data());
        // A bound anywhere, special, or exactly at one of the distances; windows open, closed or
        // exactly at one of the attributes.
        double bound = random.uniform(0.0, 200.0);
        if (random.chance(0.1)) bound = random.chance(0.5) ? test::kNaN : test::kInf;
        if (random.chance(0.3)) bound = scalar[random.below(count)];
        auto at = [&](const std::vector<double>& of) { return of[begin + random.below(count)]; };
        RefusalWindows w;
        if (random.chance(0.8)) {
            w.areaFrom = random.chance(0.3) ? at(lanes.areas) : random.uniform(0.0, 2.0);
            w.areaTo = random.chance(0.3) ? at(lanes.areas) : random.uniform(1.0, 4.0);
            w.axisRatioFrom = random.chance(0.3) ? at(lanes.axisRatios) : random.uniform(0.0, 0.6);
            w.axisRatioTo = random.chance(0.3) ? at(lanes.axisRatios) : random.uniform(0.4, 1.0);
        }
        std::vector<double> one(count + GridLanes::kPadding);
        const std::uint64_t expected =
            RunTest<LaneWidth::one>(lanes, p, bound, w).offered(begin, count, one.data());
        std::vector<double> d(count + GridLanes::kPadding);
#if TREL_ALIGN_LANES
        ASSERT_EQ(RunTest<LaneWidth::two>(lanes, p, bound, w).offered(begin, count, d.data()),
                  expected)
            << "case " << n;
        for (std::size_t k = 0; k < count; ++k) {
            ASSERT_TRUE(std::isnan(one[k]) ? std::isnan(d[k]) : test::sameBits(d[k], one[k]))
                << "case " << n << ", " << k;
        }
#endif
#if TREL_AVX_LANES
        if (available(LaneWidth::four)) {
            ASSERT_EQ(offeredInFourLanes(lanes, p, bound, w, begin, count, d.data()), expected)
                << "case " << n;
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_TRUE(std::isnan(one[k]) ? std::isnan(d[k]) : test::sameBits(d[k], one[k]))
                    << "case " << n << ", " << k;
            }
        }
#endif
    }
}

// Both ways of searching, the grid and the scan of a small reference, against the scan.
TEST(ReferenceIndex, PairsAsTheInOrderScan) {
    test::DefaultSettings defaults;
    constexpr std::uint64_t kSeeds = 400;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        const test::RandomCompare c = test::randomCompare(seed, 6, 80);
        MatchSettings::current() = c.settings;
        FingerPrint reference(MatchSettings::current(), c.reference.anchors.data(),
                              c.reference.records.data(), c.reference.count());
        FingerPrint probe(MatchSettings::current(), c.probe.anchors.data(), c.probe.records.data(),
                          c.probe.count());
        reference.addAnchors();
        probe.addAnchors();
        const ReferenceIndex grid(reference, 0), scanned(reference);
        ASSERT_FALSE(grid.scans());
        ASSERT_EQ(scanned.scans(), scanned.size() <= ReferenceIndex::kScanUpTo);
        const reference::ExhaustiveSearch scan(reference);
        test::Random random(seed);

        // Probe positions: the probe's centres, reference centres and midpoints between two.
        std::vector<Point> positions;
        for (const Element& e : probe.elts) positions.push_back(e.center);
        for (std::int32_t k = 0; k < 6; ++k) {
            const Point& a = reference.elts[random.below(reference.elts.size())].center;
            const Point& b = reference.elts[random.below(reference.elts.size())].center;
            positions.push_back(a);
            positions.push_back(midpoint(a, b));
        }
        for (std::size_t n = 0; n < positions.size(); ++n) {
            const Element& shape = probe.elts[n % probe.elts.size()];
            // The print's own limit, and limits exactly at some candidate's distance.
            const Point& q = reference.elts[random.below(reference.elts.size())].center;
            const double dx = q.x - positions[n].x, dy = q.y - positions[n].y;
            for (double limit :
                 {anchorSpread(probe, MatchSettings::current()), dx * dx + dy * dy, 1e12}) {
                for (bool windowed : {true, false}) {
                    for (const ReferenceIndex* index : {&grid, &scanned}) {
                        std::vector<int> calls(reference.elts.size(), 0);
                        Counted compatible{&shape, &reference,
                                           windowed ? windowsOf(shape) : RefusalWindows{}, &calls};
                        const double rtf = c.settings.ratioTestFactor;
                        double expectedBest = -1;
                        const std::int32_t expected =
                            scan.pairFor(positions[n], limit, rtf, compatible, &expectedBest);
                        std::fill(calls.begin(), calls.end(), 0);
                        double best = -1;
                        const std::int32_t found =
                            index->pairFor(positions[n], limit, rtf, compatible, &best);
                        ASSERT_EQ(found, expected)
                            << "seed " << seed << ", position " << n << ", limit " << limit
                            << ", scans " << index->scans();
                        if (found >= 0) {
                            ASSERT_EQ(std::memcmp(&best, &expectedBest, sizeof best), 0)
                                << "seed " << seed << ", position " << n;
                        }
                        for (std::size_t j = 0; j < calls.size(); ++j) {
                            ASSERT_LE(calls[j], 1)
                                << "seed " << seed << ": element " << j << " tested twice";
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace trel
