#include "bench/Workloads.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>

#include "model/Element.h"

namespace trel::bench {

namespace {

constexpr double kFrame = 1000.0;        // the prints' frame is kFrame x kFrame
constexpr double kMinSeparation = 10.0;  // keeps every element's nearest neighbour unambiguous
constexpr double kJitter = 0.25;         // the matching probe's measurement noise

// Uniform in [lo, hi) from the generator's bits, the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1p-53;
    }
    // Uniform in 0 .. n-1 (n > 0); the slight bias of the modulo does not matter here.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }

private:
    std::mt19937_64 engine_;
};

struct Ellipse {
    double cx, cy, first, second, radians, value;
};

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

void appendRecord(std::vector<double>& out, const Ellipse& e) {
    const double ux = std::cos(e.radians), uy = std::sin(e.radians);
    const double h1 = e.first / 2, h2 = e.second / 2;
    const double record[9] = {e.cx + ux * h1, e.cy + uy * h1, e.cx - ux * h1,
                              e.cy - uy * h1, e.cx - uy * h2, e.cy + ux * h2,
                              e.cx + uy * h2, e.cy - ux * h2, e.value};
    out.insert(out.end(), record, record + 9);
}

PrintInput toInput(const std::vector<Ellipse>& ellipses, std::vector<double> anchors) {
    PrintInput in;
    in.anchors = std::move(anchors);
    in.count = static_cast<std::int32_t>(ellipses.size());
    for (const Ellipse& e : ellipses) appendRecord(in.elements, e);
    in.elements.resize(in.elements.size() + 27, 0.0);
    return in;
}

std::vector<double> anchorsFor(Random& random) {
    return {150 + random.uniform(-20, 20), 120 + random.uniform(-20, 20),
            880 + random.uniform(-20, 20), 200 + random.uniform(-20, 20),
            480 + random.uniform(-20, 20), 900 + random.uniform(-20, 20)};
}

// The matching probe's motion: rotation, scale and shift, then jitter on every coordinate.
struct Motion {
    double cosine = 0.97 * std::cos(8 * kPi / 180), sine = 0.97 * std::sin(8 * kPi / 180);
    double shiftX = -40, shiftY = 25;
    void apply(double& x, double& y) const {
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
    w.reference = toInput(refEllipses, anchorsFor(random));

    if (!matching) {
        w.probe = toInput(scatter(random, probeCount), anchorsFor(random));
        return w;
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(referenceCount));
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = order.size() - 1; i > 0; --i)
        std::swap(order[i], order[random.below(i + 1)]);
    const Motion motion;
    PrintInput probe;
    probe.count = probeCount;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        const double* record = &w.reference.elements[9 * static_cast<std::size_t>(order[i])];
        for (int k = 0; k < 4; ++k) {
            double x = record[2 * k], y = record[2 * k + 1];
            motion.apply(x, y);
            probe.elements.push_back(x + random.uniform(-kJitter, kJitter));
            probe.elements.push_back(y + random.uniform(-kJitter, kJitter));
        }
        probe.elements.push_back(record[8]);
    }
    probe.elements.resize(probe.elements.size() + 27, 0.0);
    probe.anchors = w.reference.anchors;
    for (int k = 0; k < 3; ++k) motion.apply(probe.anchors[2 * k], probe.anchors[2 * k + 1]);
    w.probe = std::move(probe);
    return w;
}

}  // namespace trel::bench
