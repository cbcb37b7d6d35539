#include "match/ScoreBound.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "match/Scoring.h"
#include "model/Normalisation.h"

namespace trel {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The largest pair weight the thresholds allow (pairWeightOf): compatible elements' areas, and
// axis ratios, differ by at most the inverse threshold, and folded angles by at most 90 degrees.
// +inf where a threshold bounds nothing. At least 1: degenerate pairs skip every test.
double largestWeight(const MatchSettings& s) {
    if (s.mode == 0) return 1.0;
    if (!(s.minAreaRatio > 0.0)) return kInfinity;
    double w = 0.5 * std::sqrt(1.0 / s.minAreaRatio) + 0.5;
    if (s.mode != 2 && s.mode != 3) {
        if (!(s.minAxisRatio > 0.0)) return kInfinity;
        w = w * (0.5 / s.minAxisRatio + 0.5) * 1.5;
    }
    return std::max(w, 1.0) * (1.0 + 0x1p-30);
}

// The angles the weight's bound allows: none, or an orientation of 0..180 degrees.
bool boundedAngle(double angle) {
    return angle <= -1.0 || (angle >= 0.0 && angle <= 180.0);
}

bool finite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

ScoreBound::ScoreBound(const MatchSettings& settings, const FingerPrint& probe,
                       const FingerPrint& reference)
    : normFactor_(reference.normFactor),
      probeCount_(probe.count()),
      referenceCount_(reference.count()),
      wMax_(largestWeight(settings)),
      spacing_(probe.elts.size(), kInfinity) {
    usable_ = normalises(normFactor_) && std::isfinite(wMax_) &&
              std::all_of(reference.elts.begin(), reference.elts.end(),
                          [](const Element& e) { return boundedAngle(e.angle); });
    if (!usable_) return;

    // Only elements whose first axis is finite can pair: an aligned centre is the midpoint of
    // that axis's moved ends.
    std::vector<std::size_t> pairable;
    pairable.reserve(probe.elts.size());
    for (std::size_t i = 0; i < probe.elts.size(); ++i) {
        const Element& e = probe.elts[i];
        if (!finite(e.axisEnds[0]) || !finite(e.axisEnds[1])) continue;
        pairable.push_back(i);
        for (int k = 0; k < 2; ++k) {
            extent_ = std::max({extent_, std::fabs(e.axisEnds[k].x), std::fabs(e.axisEnds[k].y)});
        }
    }
    // First the squared distance to the nearest other centre, then the spacing from it. A
    // centre that overflows here may not under a move that shrinks: then nothing is bounded.
    auto centre = [&probe](std::size_t i) {
        return midpoint(probe.elts[i].axisEnds[0], probe.elts[i].axisEnds[1]);
    };
    usable_ = std::all_of(pairable.begin(), pairable.end(),
                          [&](std::size_t i) { return finite(centre(i)); });
    if (!usable_) return;
    for (std::size_t a = 0; a < pairable.size(); ++a) {
        const Point p = centre(pairable[a]);
        for (std::size_t b = a + 1; b < pairable.size(); ++b) {
            const double d = squaredDistance(p, centre(pairable[b]));
            spacing_[pairable[a]] = std::min(spacing_[pairable[a]], d);
            spacing_[pairable[b]] = std::min(spacing_[pairable[b]], d);
        }
    }
    // The computed centres lie within a few units in the last place of extent_ of the exact
    // midpoints, and the rounded distance within a relative few of the true one.
    for (std::size_t i : pairable) {
        if (spacing_[i] == kInfinity) continue;
        const double g = std::sqrt(spacing_[i]) * (1.0 - 0x1p-40) - 0x1p-48 * extent_;
        spacing_[i] = g > 0.0 ? g : 0.0;
    }
}

ScoreBound::Alignment ScoreBound::under(const AffineTransform& t, double limit) const {
    // The least singular value of the linear part [a b; d e] is |det| / the largest, whose
    // square is (F + sqrt(P1 P2)) / 2 with F = a^2 + b^2 + d^2 + e^2, P1 = (a - e)^2 + (b + d)^2
    // and P2 = (a + e)^2 + (d - b)^2: every step accurate to a few units in the last place,
    // where F^2 - 4 det^2 would cancel. The determinant may cancel: its rounding error is at
    // most a few units in the last place of |ae| + |bd|.
    Alignment out;
    // Pairs lie nearer than the limit.
    out.largestTerm = wMax_ * std::sqrt(std::min(limit, kUnpaired));
    const double ae = t.a * t.e, bd = t.b * t.d;
    const double det = std::fabs(ae - bd) - 0x1p-50 * (std::fabs(ae) + std::fabs(bd));
    const double f = t.a * t.a + t.b * t.b + t.d * t.d + t.e * t.e;
    const double p1 = (t.a - t.e) * (t.a - t.e) + (t.b + t.d) * (t.b + t.d);
    const double p2 = (t.a + t.e) * (t.a + t.e) + (t.d - t.b) * (t.d - t.b);
    const double largest = std::sqrt((f + std::sqrt(p1) * std::sqrt(p2)) * 0.5 * (1.0 + 0x1p-40));
    const double stretch = det / largest * (1.0 - 0x1p-40);
    // A degenerate or overflowing move keeps nothing.
    if (!(stretch > 0.0) || !std::isfinite(stretch)) return out;
    // The moved centres lie within a few units in the last place of the largest coordinate a
    // move can make of the exact images.
    const double reach =
        (std::fabs(t.a) + std::fabs(t.b) + std::fabs(t.d) + std::fabs(t.e)) * extent_ +
        std::fabs(t.c) + std::fabs(t.f);
    out.stretch = stretch;
    out.slack = 0x1p-45 * reach + 0x1p-1000;
    return out;
}

double ScoreBound::leastSum(const Alignment& a, double keptSum, double sum,
                            std::int32_t remaining) const {
    // Relative rounding of a sum of up to probeCount_ terms and of as many subtractions, of
    // the largest sum the scoring can reach.
    const double gamma = (static_cast<double>(probeCount_) + 2.0) * 0x1p-51;
    const double largest = sum * (1.0 + gamma) + static_cast<double>(remaining) * a.largestTerm;
    return keptSum * (1.0 - gamma) - gamma * largest;
}

double ScoreBound::lowest(double leastSum, std::int32_t pairs, std::int32_t remaining) const {
    if (!(leastSum > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    // Pairs only get fewer in the removal, and each reference element keeps at most one.
    const std::int32_t most = std::min(pairs + remaining, referenceCount_);
    double score =
        pairingScore(normFactor_, leastSum, most, -kAnchorCount, referenceCount_, probeCount_);
    if (most > kAnchorCount) {
        score = std::min(score, pairingScore(normFactor_, 0.0, kAnchorCount, -kAnchorCount,
                                             referenceCount_, probeCount_));
    }
    return score;
}

}  // namespace trel
