// A probe element under the alignment being scored, as the alignment scorer keeps it, with its
// compatibility test and pair weight against an element of the reference's index.
//
// The same bits as Element::applyTransform on a copy followed by isCompatible and pairWeight
// (FastPathTest holds them to the oracle, which computes exactly that), arranged for speed:
//  - the arc tangent of the orientation waits until a test reads the angle;
//  - the decisions that go either way half the time (which axis is the shorter, which of two
//    areas the smaller, whether a quotient is below 1) select instead of branching, with the
//    same operands (model/Branchless.h);
//  - in a search, which tests many reference elements against one probe element, most area and
//    axis-ratio tests are decided by comparisons with bounds made for that element (RatioWindow,
//    frame), the division only near the threshold.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "match/ReferenceIndex.h"
#include "model/AffineTransform.h"
#include "model/Branchless.h"
#include "model/Element.h"
#include "model/MatchSettings.h"
#include "model/Point.h"

namespace trel {

// The area and axis-ratio tests: the smaller of two values over the larger (v < r ? v / r :
// r / v; of equal values either quotient is the same number, NaN for zeros and infinities), at
// least `least`. A NaN quotient fails; a NaN threshold rejects nothing.
inline bool ratioPasses(double v, double r, double least) {
    const double q = lesserOf(r, v) / greaterOf(v, r);
    // !(q < least) && !isnan(q), decided by one comparison where least is a number.
    return q >= least || (std::isnan(least) && !std::isnan(q));
}

// What decides most ratio tests of one value v against many r without the division: below
// failBelow and above failAbove ratioPasses(v, r, least) fails, from passFrom to passTo it
// passes, and in the thin bands between (around v x least and v / least) the division decides.
// Made only for v and least of moderate size, where the bounds below hold; otherwise nothing is
// decided by it.
//
// Why: failBelow = v least (1 - 2^-40), rounded twice, lies below v least, so r < failBelow has
// r < v and r / v < least (1 - 2^-40) (1 + u)^3 < least even as rounded (u = 2^-53). Likewise
// above failAbove, with v / r, and inside [passFrom, passTo] either quotient is at least
// least (1 + 2^-40) (1 - u)^3 > least. v in [2^-400, 2^400] and least in [2^-400, 1] keep every
// product normal and finite.
struct RatioWindow {
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    double failBelow = -kInf, passFrom = kInf, passTo = -kInf, failAbove = kInf;
    bool valid = false;

    static bool fits(double least) { return least >= 0x1p-400 && least <= 1.0; }

    // REQUIRES: fits(least); inverse = 1 / least.
    static RatioWindow around(double v, double least, double inverse) {
        RatioWindow w;
        if (!(v >= 0x1p-400 && v <= 0x1p400)) return w;
        const double lo = v * least, hi = v * inverse;
        w.failBelow = lo * (1.0 - 0x1p-40);
        w.passFrom = lo * (1.0 + 0x1p-40);
        w.passTo = hi * (1.0 - 0x1p-40);
        w.failAbove = hi * (1.0 + 0x1p-40);
        w.valid = true;
        return w;
    }

    // ratioPasses(v, r, least), by the window where it decides.
    bool passes(double v, double r, double least) const {
        if ((r < failBelow) | (r > failAbove)) return false;
        if ((r >= passFrom) & (r <= passTo)) return true;
        return ratioPasses(v, r, least);
    }
};

// The windows' part of the settings: whether the thresholds admit windows, and their inverses.
// And what the windows refuse in the lanes (AlignedElement::refusals): areas under the modes
// that test areas but not values, axis ratios where the mode tests them too.
struct WindowSettings {
    bool area = false, axisRatio = false;
    double inverseArea = 0.0, inverseAxisRatio = 0.0;
    bool refuseAreas = false, refuseAxisRatios = false;

    static WindowSettings of(const MatchSettings& s) {
        const bool areas = s.mode != 0 && s.mode != 3;
        return {RatioWindow::fits(s.minAreaRatio),
                RatioWindow::fits(s.minAxisRatio),
                1.0 / s.minAreaRatio,
                1.0 / s.minAxisRatio,
                areas,
                areas && s.mode != 2};
    }
};

struct AlignedElement {
    Point center;
    double area, axisRatio, value;
    double angle;   // -1 until derived (angleNow), and then wherever there is none
    double dx, dy;  // the orienting direction
    bool degenerate;
    bool oriented;  // the angle is orientation(dx, dy); otherwise -1
    bool angleKnown;
    bool framed;  // the windows are made (frame); until then the tests divide
    RatioWindow areaWindow, axisRatioWindow;
    // Made with the windows where they refuse alone (makeRefusals): the axis ratios outside
    // [axisRatioFrom, axisRatioTo] fail the test, as areas outside the area window's fail bounds.
    bool refusing;
    double axisRatioFrom, axisRatioTo;

    // Element e of the probe moved by t, as e.applyTransform(&t, s) moves a copy.
    void align(const Element& e, const AffineTransform& t, const MatchSettings& s) {
        Point ends[4];
        for (int k = 0; k < 4; ++k) ends[k] = transformPoint(t, e.axisEnds[k]);
        center = midpoint(ends[0], ends[1]);
        degenerate = (center.x == ends[0].x) & (center.y == ends[0].y);
        outline(ends, s.mode);
        value = e.value;
        framed = false;
    }

    // Element e as it stands, shape and all.
    void standAs(const Element& e) {
        center = e.center;
        area = e.area;
        axisRatio = e.axisRatio;
        angle = e.angle;
        value = e.value;
        degenerate = e.isDegenerate();
        oriented = e.angle > -1.0;
        angleKnown = true;
        framed = false;
    }

    // Makes the windows of area and axis ratio, for the many tests of a search.
    void frame(const MatchSettings& s, const WindowSettings& w) {
        areaWindow =
            w.area ? RatioWindow::around(area, s.minAreaRatio, w.inverseArea) : RatioWindow{};
        axisRatioWindow = w.axisRatio
                              ? RatioWindow::around(axisRatio, s.minAxisRatio, w.inverseAxisRatio)
                              : RatioWindow{};
        framed = true;
        makeRefusals(w);
    }

    // What the windows refuse outright, for the lanes that test many reference elements at
    // once: where they refuse alone (makeRefusals), an area below the area window's
    // failBelow or above its failAbove fails the test, and so does an axis ratio the test reads
    // outside [axisRatioFrom, axisRatioTo]. Nothing otherwise.
    RefusalWindows refusals() const {
        RefusalWindows w;
        if (framed && refusing) {
            w.areaFrom = areaWindow.failBelow;
            w.areaTo = areaWindow.failAbove;
            w.axisRatioFrom = axisRatioFrom;
            w.axisRatioTo = axisRatioTo;
        }
        return w;
    }

    // The angle, derived on the first read.
    double angleNow() {
        if (!angleKnown) {
            angle = oriented ? orientation(dx, dy) : -1.0;
            angleKnown = true;
        }
        return angle;
    }

    // The angle where it has been read, else -1: after a compatibility test with a partner that
    // passed, the angle wherever both elements have one (all the pair weight reads).
    double angleRead() const { return angle; }

private:
    // An ordinary element with a valid area window fails the test with every element whose
    // area lies beyond the window's fail bounds (RatioWindow), and, where the mode and the
    // element read axis ratios, with every one whose axis ratio lies beyond that window's; an
    // axis-ratio test not read refuses nothing ([-inf, +inf]). A degenerate element pairs by
    // the degenerate rule, whatever the areas, so it refuses nothing.
    void makeRefusals(const WindowSettings& w) {
        constexpr double kInf = std::numeric_limits<double>::infinity();
        refusing = false;
        if (!w.refuseAreas || degenerate || !areaWindow.valid) return;
        if (!w.refuseAxisRatios || !(axisRatio > -1.0)) {
            axisRatioFrom = -kInf;
            axisRatioTo = kInf;
        } else if (axisRatioWindow.valid) {
            axisRatioFrom = axisRatioWindow.failBelow;
            axisRatioTo = axisRatioWindow.failAbove;
        } else {
            return;
        }
        refusing = true;
    }

    // As Element::computeShape, but for the arc tangent.
    void outline(const Point (&ends)[4], std::int32_t mode) {
        area = 0.0;
        axisRatio = -1.0;
        oriented = false;
        angle = -1.0;
        angleKnown = false;
        dx = dy = 0.0;
        if (mode == 0 || degenerate) return;
        const double len1 = distanceBetween(ends[0], ends[1]);
        const double len2 = distanceBetween(ends[2], ends[3]);
        area = len1 * len2 * kPi * 0.25;
        if (mode == 2 || mode == 3) return;
        // len1 < len2 ? len1 / len2 : len2 / len1, and 1 for nearly equal lengths.
        const double ratio = lesserOf(len2, len1) / greaterOf(len1, len2);
        axisRatio = choose(std::fabs(len1 - len2) < kEqualLengthTolerance, 1.0, ratio);
        // The orientation is that of the shorter axis, for an elongated element (a NaN ratio
        // counts as round), unless that axis is too short in both coordinates.
        const bool firstLonger = len1 > len2;
        const Point& from = ends[firstLonger ? 2 : 0];
        const Point& to = ends[firstLonger ? 3 : 1];
        dx = to.x - from.x;
        dy = to.y - from.y;
        oriented = (axisRatio < MatchSettings::roundnessLimit) &
                   !((std::fabs(dx) < kMinOrientingExtent) & (std::fabs(dy) < kMinOrientingExtent));
    }

    static double orientation(double dx, double dy) {
        const double a = std::atan2(dy, dx) * 180.0 / kPi;
        return chooseIfBelow(a, 0.0, a + 180.0, a);  // if (a < 0.0) a += 180.0
    }
};

// |a - b| folded so that 0 and 180 degrees are the same orientation (as isCompatible folds it).
inline double foldedAngle(double a, double b) {
    const double d = std::fabs(a - b);
    return 180.0 - d < d ? 180.0 - d : d;
}

// A mode known when the tests are compiled: 0, 2, 3 or 1 for any other (see MatchSettings).
// kAnyMode reads the settings' at each test.
inline constexpr std::int32_t kAnyMode = -1;

// isCompatible(probe, ref, s). Without kWindows the ratio tests divide whether or not the
// windows are made, with the same answers: for a single test, which no search has framed the
// element for. With kMode, s.mode is taken to be of that kind. Inlined by force: the searches'
// inner loops call it, where a call costs as much as the test.
template <bool kWindows = true, std::int32_t kMode = kAnyMode>
[[gnu::always_inline]] inline bool compatible(AlignedElement& p, const ReferenceIndex::Entry& r,
                                              const MatchSettings& s) {
    const bool framed = kWindows && p.framed;
    const std::int32_t mode = kMode == kAnyMode ? s.mode : kMode;
    if (mode == 0) return true;
    if (p.degenerate && r.isDegenerate) return true;
    if (p.degenerate != r.isDegenerate) return false;
    if (!(framed ? p.areaWindow.passes(p.area, r.areaOf, s.minAreaRatio)
                 : ratioPasses(p.area, r.areaOf, s.minAreaRatio))) {
        return false;
    }
    if (mode == 3) return std::fabs(p.value - r.valueOf) <= s.maxValueDiff;
    if (mode == 2) return true;
    if (p.axisRatio > -1.0 && r.axisRatioOf > -1.0 &&
        !(framed ? p.axisRatioWindow.passes(p.axisRatio, r.axisRatioOf, s.minAxisRatio)
                 : ratioPasses(p.axisRatio, r.axisRatioOf, s.minAxisRatio))) {
        return false;
    }
    // One branch for both orientations, taken about as often as not.
    if ((r.angleOf > -1.0) & p.oriented) {
        const double angle = p.angleNow();
        if (angle > -1.0 && foldedAngle(r.angleOf, angle) > s.maxAngleDiff) return false;
    }
    return true;
}

// pairWeight(probe, ref, s) from the attributes it reads: the probe element's area, axis
// ratio and angle, and the reference element's.
inline double pairWeightOf(double area, double refArea, double axisRatio, double refAxisRatio,
                           double angle, double refAngle, std::int32_t mode) {
    if (mode == 0) return 1.0;
    double w = 1.0;
    if (area > 0.0 && refArea > 0.0) {
        const double s = std::sqrt(area / refArea);
        w = 0.5 * choose(s < 1.0, 1.0 / s, s) + 0.5;  // if (s < 1.0) s = 1.0 / s
    }
    if (mode == 2 || mode == 3) return w;
    if (axisRatio > 0.0 && refAxisRatio > 0.0) {
        const double u = axisRatio / refAxisRatio;
        w = w * (0.5 * choose(u < 1.0, 1.0 / u, u) + 0.5);  // if (u < 1.0) u = 1.0 / u
    }
    // if (both angles > -1) w = w * (...), without the branch.
    const double turned = w * (1.0 + foldedAngle(refAngle, angle) / 180.0);
    return choose((refAngle > -1.0) & (angle > -1.0), turned, w);
}

// pairWeight(probe, ref, s), once compatible(p, r, s) has passed (which read the angle wherever
// the weight needs it).
inline double pairWeight(const AlignedElement& p, const ReferenceIndex::Entry& r,
                         std::int32_t mode) {
    return pairWeightOf(p.area, r.areaOf, p.axisRatio, r.axisRatioOf, p.angleRead(), r.angleOf,
                        mode);
}

}  // namespace trel
