#include "match/AlignmentScorer.h"

#include <algorithm>
#include <cmath>

#include "match/Compatibility.h"
#include "match/ElementRange.h"
#include "match/Scoring.h"

namespace trel {

// An aligned probe element as the compatibility test reads it; the orientation is derived on
// the first read of the angle.
class AlignmentScorer::Probe {
public:
    explicit Probe(Aligned& a) : a_(a) {}

    bool degenerate() const { return a_.degenerate; }
    double area() const { return a_.area; }
    double axisRatio() const { return a_.axisRatio; }
    double value() const { return a_.value; }
    bool mayHaveAngle() const { return a_.oriented; }
    bool areaPasses(double r, double least) const {
        return a_.areaWindow.passes(a_.area, r, least);
    }
    bool axisRatioPasses(double r, double least) const {
        return a_.axisRatioWindow.passes(a_.axisRatio, r, least);
    }
    bool areaMayReach(double lo, double hi, double least) const {
        return a_.areaWindow.valid ? a_.areaWindow.mayPass(lo, hi)
                                   : detail::ratioMayReach(a_.area, lo, hi, least);
    }
    bool axisRatioMayReach(double lo, double hi, double least) const {
        return a_.axisRatioWindow.valid ? a_.axisRatioWindow.mayPass(lo, hi)
                                        : detail::ratioMayReach(a_.axisRatio, lo, hi, least);
    }
    double angle() {
        if (!a_.angleKnown) {
            a_.angle = a_.oriented ? orientationOf(a_.dx, a_.dy) : -1.0;
            a_.angleKnown = true;
        }
        return a_.angle;
    }

private:
    Aligned& a_;
};

// The same element once paired, as the pair weight reads it: the compatibility test with its
// partner derived the angle wherever both elements have one.
class AlignmentScorer::Paired {
public:
    explicit Paired(const Aligned& a) : a_(a) {}
    double area() const { return a_.area; }
    double axisRatio() const { return a_.axisRatio; }
    double angle() const { return choose(a_.angleKnown, a_.angle, -1.0); }

private:
    const Aligned& a_;
};

// A probe element as the index's searches see it: its compatibility with reference elements,
// one at a time or a range at once.
class AlignmentScorer::Compatible {
public:
    Compatible(Probe& probe, const MatchSettings& settings) : probe_(probe), settings_(settings) {}
    bool operator()(const ReferenceIndex::Entry& e) const {
        return compatibleUnder(settings_, probe_, e);
    }
    bool mayMatch(const ElementRange& range) const {
        return mayBeCompatibleUnder(settings_, probe_, range);
    }

private:
    Probe& probe_;
    const MatchSettings& settings_;
};

AlignmentScorer::AlignmentScorer(const FingerPrint& probe, const FingerPrint& reference)
    : probe_(probe),
      reference_(reference),
      settings_(MatchSettings::current()),
      areaWindows_(RatioWindow::windowFits(settings_.minAreaRatio)),
      axisRatioWindows_(RatioWindow::windowFits(settings_.minAxisRatio)),
      inverseMinAreaRatio_(1.0 / settings_.minAreaRatio),
      inverseMinAxisRatio_(1.0 / settings_.minAxisRatio),
      ownIndex_(std::in_place, reference),
      index_(*ownIndex_),
      lists_(nullptr),
      aligned_(probe.elts.size()),
      pairs_(probe.elts.size()),
      hints_(probe.elts.size(), -1),
      claimedIn_(reference.elts.size(), 0) {}

AlignmentScorer::AlignmentScorer(const FingerPrint& probe, const FingerPrint& reference,
                                 const ReferenceIndex& index, const NeighbourLists* lists,
                                 const MatchSettings& settings)
    : probe_(probe),
      reference_(reference),
      settings_(settings),
      areaWindows_(RatioWindow::windowFits(settings_.minAreaRatio)),
      axisRatioWindows_(RatioWindow::windowFits(settings_.minAxisRatio)),
      inverseMinAreaRatio_(1.0 / settings_.minAreaRatio),
      inverseMinAxisRatio_(1.0 / settings_.minAxisRatio),
      index_(index),
      lists_(lists),
      aligned_(probe.elts.size()),
      pairs_(probe.elts.size()),
      hints_(probe.elts.size(), -1),
      claimedIn_(reference.elts.size(), 0) {}

void AlignmentScorer::listNeighbours(std::int32_t count) {
    ownLists_.emplace(index_, count, settings_.ratioTestFactor);
    lists_ = &*ownLists_;
}

void AlignmentScorer::frame(Aligned& a) const {
    a.areaWindow = areaWindows_
                       ? RatioWindow::around(a.area, settings_.minAreaRatio, inverseMinAreaRatio_)
                       : RatioWindow{};
    a.axisRatioWindow = axisRatioWindows_ ? RatioWindow::around(a.axisRatio, settings_.minAxisRatio,
                                                                inverseMinAxisRatio_)
                                          : RatioWindow{};
}

std::int32_t AlignmentScorer::pairAligned(double limit, MatchPair* out, double* sum) {
    ++pairing_;
    duplicates_ = false;
    const double ratioTestFactor = settings_.ratioTestFactor;
    const std::int32_t probeCount = probe_.count();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < probeCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        Probe p(aligned_[at]);
        Compatible compatible(p, settings_);
        double best = 0.0;
        const std::int32_t found = index_.find(aligned_[at].center, limit, ratioTestFactor,
                                               compatible, &best, lists_, hints_[at]);
        if (found < 0) continue;
        hints_[at] = found;
        const ReferenceIndex::Entry& r = index_.entry(found);
        const double distance = std::sqrt(best);
        Paired paired(aligned_[at]);
        const double w = pairWeightUnder(settings_.mode, paired, r);
        *sum = *sum + w * distance;
        out[n] = {i, r.index, distance};
        ++n;

        std::uint64_t& claim = claimedIn_[static_cast<std::size_t>(r.index)];
        if (claim == pairing_) duplicates_ = true;
        claim = pairing_;
    }
    return n;
}

std::int32_t AlignmentScorer::pairAsItStands(double limit, MatchPair* out, double* sum) {
    // The elements as they stand, shape and all.
    for (std::size_t i = 0; i < aligned_.size(); ++i) {
        const Element& e = probe_.elts[i];
        Aligned& a = aligned_[i];
        a.center = e.center;
        a.area = e.area;
        a.axisRatio = e.axisRatio;
        a.angle = e.angle;
        a.value = e.value;
        a.degenerate = e.isDegenerate();
        a.oriented = e.angle > -1.0;
        a.angleKnown = true;
        frame(a);
    }
    return pairAligned(limit, out, sum);
}

double AlignmentScorer::scoreUnder(const AffineTransform& t) {
    // The probe transformed into scratch storage, as applyTransform would transform a copy,
    // shaped but for the arc tangent, which waits until an angle is read.
    const std::int32_t mode = settings_.mode;
    for (std::size_t i = 0; i < aligned_.size(); ++i) {
        const Element& e = probe_.elts[i];
        Aligned& a = aligned_[i];
        Point ends[4];
        for (int k = 0; k < 4; ++k) ends[k] = transformPoint(t, e.axisEnds[k]);
        a.center = midpoint(ends[0], ends[1]);
        a.degenerate = (a.center.x == ends[0].x) & (a.center.y == ends[0].y);
        const Outline o = outlineOf(ends, a.degenerate, mode);
        a.area = o.area;
        a.axisRatio = o.axisRatio;
        a.dx = o.dx;
        a.dy = o.dy;
        a.oriented = o.oriented;
        a.angleKnown = false;
        a.value = e.value;
        frame(a);
    }
    const double limit = spreadLimit(aligned_[0].center, aligned_[1].center, aligned_[2].center,
                                     settings_.spreadFactor);
    double sum = 0.0;
    lastCount_ = pairAligned(limit, pairs_.data(), &sum);
    // Without two pairs on one reference element the removal would only reorder the pairs,
    // which the score does not see; it then waits until the pairs are asked for.
    lastSorted_ = duplicates_;
    if (duplicates_) removeDuplicatePairs(pairs_.data(), &lastCount_, &sum);
    return pairingScore(reference_.normFactor, sum, lastCount_, -kAnchorCount, reference_.count(),
                        probe_.count());
}

std::int32_t AlignmentScorer::lastPairs(MatchPair* out) {
    if (!lastSorted_) {
        double unused = 0.0;
        removeDuplicatePairs(pairs_.data(), &lastCount_, &unused);
        lastSorted_ = true;
    }
    std::copy(pairs_.begin(), pairs_.begin() + lastCount_, out);
    return lastCount_;
}

}  // namespace trel
