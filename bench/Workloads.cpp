/*
 * Builds a benchmark's two prints from one seeded random generator. Ellipses are scattered with a
 * minimum spacing, flattened into records of axis ends plus a value, and joined with anchors to
 * form the reference. The probe is either scattered afresh or copied from shuffled reference
 * records through one fixed motion. The generator is passed by reference through each step, so an
 * added or reordered draw changes the numbers drawn after it.
 */
#include "bench/Workloads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>

#include "model/Element.h"
#include "tests/support/Random.h"

namespace trel::bench {

namespace {

constexpr double kFrame = 1000.0;        // the prints' frame is kFrame x kFrame
constexpr double kMinSeparation = 10.0;  // keeps every element's nearest neighbour unambiguous
constexpr double kJitter = 0.25;         // the matching probe's measurement noise

using test::Random;

struct Ellipse {
    double cx, cy, first, second, radians, value;
};

// Draws a centre, drops it if it lies too near an accepted one and tries again without limit, so
// count must fit the spacing: a square grid of pitch 10 holds about 10,000 centres in this frame.
// A candidate may be compared with every accepted centre, so the cost grows at least with the
// square of count.
std::vector<Ellipse> scatter(Random& random, std::int32_t count) {
    std::vector<Ellipse> out;
    while (static_cast<std::int32_t>(out.size()) < count) {
        const double cx = random.uniform(0, kFrame), cy = random.uniform(0, kFrame);
        const bool crowded = std::any_of(out.begin(), out.end(), [&](const Ellipse& e) {
            return std::hypot(e.cx - cx, e.cy - cy) < kMinSeparation;
        });
        if (crowded) continue;
        const double first = random.uniform(8, 20);
        out.push_back({cx, cy, first, first * random.uniform(0.3, 1.0), random.uniform(0, kPi),
                       random.uniform(0, 1)});
    }
    return out;
}

// The first axis runs along (ux, uy), the second along (-uy, ux). Centre (100, 50), lengths 20 and
// 10 and angle 0 give the ends (110, 50), (90, 50), (100, 55) and (100, 45), then the value.
void appendRecord(std::vector<double>& out, const Ellipse& e) {
    const double ux = std::cos(e.radians), uy = std::sin(e.radians);
    const double h1 = e.first / 2, h2 = e.second / 2;
    const double record[kRecordSize] = {e.cx + ux * h1, e.cy + uy * h1, e.cx - ux * h1,
                                        e.cy - uy * h1, e.cx - uy * h2, e.cy + ux * h2,
                                        e.cx + uy * h2, e.cy - ux * h2, e.value};
    out.insert(out.end(), record, record + kRecordSize);
}

Print toPrint(const std::vector<Ellipse>& ellipses,
              const std::array<double, kAnchorDoubles>& anchors) {
    Print print;
    print.anchors = anchors;
    for (const Ellipse& e : ellipses) appendRecord(print.records, e);
    return print;
}

std::array<double, kAnchorDoubles> anchorsFor(Random& random) {
    return {150 + random.uniform(-20, 20), 120 + random.uniform(-20, 20),
            880 + random.uniform(-20, 20), 200 + random.uniform(-20, 20),
            480 + random.uniform(-20, 20), 900 + random.uniform(-20, 20)};
}

// The matching probe's motion: rotation, scale and shift, then jitter on every coordinate.
struct Motion {
    double cosine = 0.97 * std::cos(8 * kPi / 180), sine = 0.97 * std::sin(8 * kPi / 180);
    double shiftX = -40, shiftY = 25;
    void apply(double& x, double& y) const {
        // The line for y still needs the old x, so the new one waits in mx. The point (100, 0)
        // moves to about (56.1, 38.5).
        const double mx = cosine * x - sine * y + shiftX;
        y = sine * x + cosine * y + shiftY;
        x = mx;
    }
};

}  // namespace

Workload makeWorkload(std::string name, std::int32_t probeCount, std::int32_t referenceCount,
                      bool matching, std::uint64_t seed) {
    Random random(seed);
    Workload w;
    w.name = std::move(name);
    w.settings.mode = 1;  // area, axis ratio and orientation: every test of compatibility
    const std::vector<Ellipse> refEllipses = scatter(random, referenceCount);
    w.reference = toPrint(refEllipses, anchorsFor(random));

    if (!matching) {
        w.probe = toPrint(scatter(random, probeCount), anchorsFor(random));
        return w;
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(referenceCount));
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = order.size() - 1; i > 0; --i)
        std::swap(order[i], order[random.below(i + 1)]);
    const Motion motion;
    Print probe;
    // The first probeCount entries of a permutation name distinct reference elements, hence the
    // limit on probeCount.
    for (std::size_t i = 0; i < static_cast<std::size_t>(probeCount); ++i) {
        const double* record =
            &w.reference.records[kRecordSize * static_cast<std::size_t>(order[i])];
        for (int k = 0; k < kAxisEndDoubles; k += 2) {
            double x = record[k], y = record[k + 1];
            motion.apply(x, y);
            probe.records.push_back(x + random.uniform(-kJitter, kJitter));
            probe.records.push_back(y + random.uniform(-kJitter, kJitter));
        }
        probe.records.push_back(record[kValueIndex]);
    }
    // Anchors get the motion without the jitter.
    probe.anchors = w.reference.anchors;
    for (std::size_t k = 0; k < kAnchorCount; ++k) {
        motion.apply(probe.anchors[2 * k], probe.anchors[2 * k + 1]);
    }
    w.probe = std::move(probe);
    return w;
}

}  // namespace trel::bench
