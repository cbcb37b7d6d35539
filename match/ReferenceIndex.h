// A uniform grid over the centres of a reference print's elements, for the scoring's search of
// the nearest and second-nearest compatible element. Built once per reference, read-only after;
// the reference must not change while the index lives. Any number of searches may share it.
//
// Exact: a search prunes only by lower bounds taken from the elements' actual coordinates with
// the same correctly rounded operations as the squared distance itself (rounding is monotonic,
// so a bound never exceeds a distance it bounds). Where a point was filed plays no part in that
// argument; the grid only decides the order of the search.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "match/Scoring.h"
#include "model/FingerPrint.h"
#include "model/Point.h"

namespace trel {

// What the scoring's in-order scan keeps for one probe element.
struct NearestTwo {
    double best = kUnpaired;      // smallest squared distance
    std::int32_t bestIndex = -1;  // its reference element (of equal distances the lowest); -1: none
    double second = kUnpaired;    // the next smallest (see ReferenceIndex::nearestTwo)
};

class ReferenceIndex {
public:
    explicit ReferenceIndex(const FingerPrint& reference);

    // The scan of the scoring over the reference elements j whose centre lies at a squared
    // distance d < reach from p (d computed as the scoring computes it) and for which
    // compatible(j) holds: best and bestIndex come out exactly as the in-order scan finds them,
    // and second so that `ratioTestFactor * best <= second` has the scan's outcome (it may be
    // larger than the scan's where that cannot change the outcome). compatible is called only
    // for elements that could still change the result, at most once each.
    // REQUIRES: reach <= kUnpaired. Elements with a non-finite centre are never within reach.
    template <class Compatible>
    NearestTwo nearestTwo(const Point& p, double reach, double ratioTestFactor,
                          Compatible&& compatible) const;

private:
    struct Box {
        double minX, maxX, minY, maxY;
    };
    template <class Compatible>
    class Search;

    std::int32_t columnOf(double x) const;
    std::int32_t rowOf(double y) const;
    // A lower bound of the squared distance from p to every element filed outside the square of
    // cells [column - r, column + r] x [row - r, row + r].
    double outsideSquare(const Point& p, std::int32_t column, std::int32_t row,
                         std::int32_t r) const;

    std::int32_t columns_ = 0, rows_ = 0;
    double originX_ = 0, originY_ = 0, columnsPerUnit_ = 0, rowsPerUnit_ = 0;
    Box all_{};                        // of every indexed centre
    std::vector<std::int32_t> first_;  // cell c holds entries first_[c] .. first_[c + 1] - 1
    std::vector<Box> boxes_;           // of each cell's centres
    std::vector<double> xs_, ys_;      // centres, grouped by cell
    std::vector<std::int32_t> ids_;    // their reference indices
    // Over the columns up to c (maxX) and from c on (minX), and likewise over the rows.
    std::vector<double> maxXUpTo_, minXFrom_, maxYUpTo_, minYFrom_;
};

// The state of one search: the scan's best, bestIndex and second, restricted to what can still
// change the outcome, and the rule that says what can.
template <class Compatible>
class ReferenceIndex::Search {
public:
    Search(double reach, double ratioTestFactor, Compatible& compatible)
        : reach_(reach), ratioTestFactor_(ratioTestFactor), compatible_(compatible) {}

    // Offers element j at squared distance d.
    void offer(double d, std::int32_t j) {
        if (!(d < reach_)) return;
        if (d < found_.best || (d == found_.best && j < found_.bestIndex)) {
            if (!compatible_(j)) return;
            found_.second = found_.best;
            found_.best = d;
            found_.bestIndex = j;
            updateCut();
        } else if (d < cut_) {
            if (!compatible_(j)) return;
            found_.second = d;
            updateCut();
        }
    }

    // True iff no element at a squared distance of m or more can change the result.
    bool skips(double m) const {
        return !(m < reach_) || (m > found_.best && !(m < cut_));
    }

    const NearestTwo& result() const { return found_; }

private:
    // Beyond the best, an element matters only as a second that could fail the ratio test:
    // below both the current second and ratioTestFactor x best. As best only falls, a later
    // best can only lower that bound, so nothing skipped could have mattered. A NaN product
    // (NaN factor, or an infinite one times 0) decides the test alone: then nothing matters.
    void updateCut() {
        const double ratio = ratioTestFactor_ * found_.best;
        cut_ = ratio >= found_.second ? found_.second : ratio;
    }

    double reach_;
    double ratioTestFactor_;
    Compatible& compatible_;
    NearestTwo found_;
    double cut_ = kUnpaired;
};

namespace detail {

// The squared distance from p to the nearest point of b, a lower bound of the scoring's squared
// distance to every centre in b: |q - p| >= |edge - p| survives rounding coordinate by
// coordinate, and so do the squares and their sum.
inline double squaredDistanceToBox(const Point& p, double minX, double maxX, double minY,
                                   double maxY) {
    const double dx = p.x < minX ? minX - p.x : (p.x > maxX ? p.x - maxX : 0.0);
    const double dy = p.y < minY ? minY - p.y : (p.y > maxY ? p.y - maxY : 0.0);
    return dx * dx + dy * dy;
}

}  // namespace detail

template <class Compatible>
NearestTwo ReferenceIndex::nearestTwo(const Point& p, double reach, double ratioTestFactor,
                                      Compatible&& compatible) const {
    Search<Compatible> search(reach, ratioTestFactor, compatible);
    // A non-finite centre is at an infinite or NaN distance from everything.
    if (ids_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return search.result();
    if (search.skips(detail::squaredDistanceToBox(p, all_.minX, all_.maxX, all_.minY, all_.maxY))) {
        return search.result();
    }

    auto visitCell = [&](std::int32_t x, std::int32_t y) {
        const std::size_t cell = static_cast<std::size_t>(y * columns_ + x);
        const std::int32_t begin = first_[cell], end = first_[cell + 1];
        if (begin == end) return;
        const Box& b = boxes_[cell];
        if (search.skips(detail::squaredDistanceToBox(p, b.minX, b.maxX, b.minY, b.maxY))) return;
        // As the scoring computes it: reference centre minus probe centre.
        auto squaredDistanceTo = [&](std::int32_t k) {
            const double dx = xs_[static_cast<std::size_t>(k)] - p.x;
            const double dy = ys_[static_cast<std::size_t>(k)] - p.y;
            return dx * dx + dy * dy;
        };
        // The cell's nearest centre first: when it is compatible, the cut it sets spares the
        // others their compatibility tests. The order of offers never changes the result.
        std::int32_t nearest = begin;
        double nearestDistance = squaredDistanceTo(begin);
        for (std::int32_t k = begin + 1; k < end; ++k) {
            const double d = squaredDistanceTo(k);
            if (d < nearestDistance) {
                nearest = k;
                nearestDistance = d;
            }
        }
        search.offer(nearestDistance, ids_[static_cast<std::size_t>(nearest)]);
        for (std::int32_t k = begin; k < end; ++k) {
            if (k != nearest) search.offer(squaredDistanceTo(k), ids_[static_cast<std::size_t>(k)]);
        }
    };

    // Ring by ring around p's cell, until nothing outside the rings done can matter.
    const std::int32_t column = columnOf(p.x), row = rowOf(p.y);
    for (std::int32_t r = 0;; ++r) {
        const std::int32_t left = column - r, right = column + r;
        for (std::int32_t y = std::max(row - r, 0); y <= std::min(row + r, rows_ - 1); ++y) {
            if (y == row - r || y == row + r) {
                for (std::int32_t x = std::max(left, 0); x <= std::min(right, columns_ - 1); ++x) {
                    visitCell(x, y);
                }
            } else {
                if (left >= 0) visitCell(left, y);
                if (right < columns_) visitCell(right, y);
            }
        }
        const bool coversGrid = left <= 0 && row - r <= 0 && right >= columns_ - 1 && row + r >= rows_ - 1;
        if (coversGrid || search.skips(outsideSquare(p, column, row, r))) break;
    }
    return search.result();
}

}  // namespace trel
