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
#include <limits>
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
    // A cell: the extent of its centres and its range of entries.
    struct Cell {
        double minX, maxX, minY, maxY;
        std::int32_t begin, end;
    };
    struct Entry {
        double x, y;
        std::int32_t index;  // in the reference
    };
    template <class Compatible>
    class Search;

    template <class S>
    void visit(const Cell& cell, const Point& p, S& search) const;
    template <class S>
    void visitRing(std::int32_t column, std::int32_t row, std::int32_t r, const Point& p,
                   S& search) const;
    std::int32_t columnOf(double x) const;
    std::int32_t rowOf(double y) const;
    // A lower bound of the squared distance from p to every centre filed outside the square of
    // cells [column - r, column + r] x [row - r, row + r]; +inf when nothing is filed there.
    double outsideSquare(const Point& p, std::int32_t column, std::int32_t row,
                         std::int32_t r) const;

    std::int32_t columns_ = 0, rows_ = 0;
    double originX_ = 0, originY_ = 0, columnsPerUnit_ = 0, rowsPerUnit_ = 0;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;  // of every indexed centre
    std::vector<Cell> cells_;                           // row by row
    std::vector<Entry> entries_;                        // grouped by cell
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

// A cell index for t = (coordinate - origin) x cells per unit: clamped while still a double, so
// that huge, infinite and NaN values never reach the integer cast.
inline std::int32_t clampToCell(double t, std::int32_t cells) {
    if (!(t >= 0.0)) return 0;
    if (t >= static_cast<double>(cells - 1)) return cells - 1;
    return static_cast<std::int32_t>(t);
}

// Lower bounds of the squared distance from v to every coordinate <= m, and to every one >= m.
inline double gapToBelow(double v, double m) { return m < v ? (v - m) * (v - m) : 0.0; }
inline double gapToAbove(double v, double m) { return m > v ? (m - v) * (m - v) : 0.0; }

}  // namespace detail

inline std::int32_t ReferenceIndex::columnOf(double x) const {
    return detail::clampToCell((x - originX_) * columnsPerUnit_, columns_);
}

inline std::int32_t ReferenceIndex::rowOf(double y) const {
    return detail::clampToCell((y - originY_) * rowsPerUnit_, rows_);
}

inline double ReferenceIndex::outsideSquare(const Point& p, std::int32_t column,
                                            std::int32_t row, std::int32_t r) const {
    // Whatever lies outside the square lies in a band beyond one of its four sides.
    double bound = std::numeric_limits<double>::infinity();
    if (column - r > 0) {
        bound = std::min(bound, detail::gapToBelow(p.x, maxXUpTo_[static_cast<std::size_t>(column - r - 1)]));
    }
    if (column + r + 1 < columns_) {
        bound = std::min(bound, detail::gapToAbove(p.x, minXFrom_[static_cast<std::size_t>(column + r + 1)]));
    }
    if (row - r > 0) {
        bound = std::min(bound, detail::gapToBelow(p.y, maxYUpTo_[static_cast<std::size_t>(row - r - 1)]));
    }
    if (row + r + 1 < rows_) {
        bound = std::min(bound, detail::gapToAbove(p.y, minYFrom_[static_cast<std::size_t>(row + r + 1)]));
    }
    return bound;
}

template <class S>
void ReferenceIndex::visit(const Cell& cell, const Point& p, S& search) const {
    if (cell.begin == cell.end ||
        search.skips(detail::squaredDistanceToBox(p, cell.minX, cell.maxX, cell.minY, cell.maxY))) {
        return;
    }
    // As the scoring computes it: reference centre minus probe centre.
    auto squaredDistanceTo = [&p](const Entry& e) {
        const double dx = e.x - p.x;
        const double dy = e.y - p.y;
        return dx * dx + dy * dy;
    };
    // The nearest centre of a small cell first: when it is compatible, the cut it sets spares
    // the others their compatibility tests. The order of offers never changes the result.
    constexpr std::int32_t kSmallCell = 8;
    const Entry* entries = entries_.data() + cell.begin;
    const std::int32_t n = cell.end - cell.begin;
    if (n > kSmallCell) {
        for (std::int32_t k = 0; k < n; ++k) search.offer(squaredDistanceTo(entries[k]), entries[k].index);
        return;
    }
    double d[kSmallCell];
    d[0] = squaredDistanceTo(entries[0]);
    std::int32_t nearest = 0;
    for (std::int32_t k = 1; k < n; ++k) {
        d[k] = squaredDistanceTo(entries[k]);
        if (d[k] < d[nearest]) nearest = k;
    }
    search.offer(d[nearest], entries[nearest].index);
    for (std::int32_t k = 0; k < n; ++k) {
        if (k != nearest) search.offer(d[k], entries[k].index);
    }
}

template <class S>
void ReferenceIndex::visitRing(std::int32_t column, std::int32_t row, std::int32_t r,
                               const Point& p, S& search) const {
    // The square's top and bottom rows whole, its sides in between.
    const std::int32_t left = column - r, right = column + r;
    const std::int32_t from = std::max(left, 0), to = std::min(right, columns_ - 1);
    const std::int32_t last = std::min(row + r, rows_ - 1);
    for (std::int32_t y = std::max(row - r, 0); y <= last; ++y) {
        const Cell* line = cells_.data() + static_cast<std::ptrdiff_t>(y) * columns_;
        if (y == row - r || y == row + r) {
            for (std::int32_t x = from; x <= to; ++x) visit(line[x], p, search);
        } else {
            if (left >= 0) visit(line[left], p, search);
            if (right < columns_) visit(line[right], p, search);
        }
    }
}

template <class Compatible>
NearestTwo ReferenceIndex::nearestTwo(const Point& p, double reach, double ratioTestFactor,
                                      Compatible&& compatible) const {
    Search<Compatible> search(reach, ratioTestFactor, compatible);
    // A non-finite centre is at an infinite or NaN distance from everything.
    if (entries_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y) ||
        search.skips(detail::squaredDistanceToBox(p, minX_, maxX_, minY_, maxY_))) {
        return search.result();
    }
    // p's cell, then ring by ring around it until nothing outside can matter.
    const std::int32_t column = columnOf(p.x), row = rowOf(p.y);
    visit(cells_[static_cast<std::size_t>(row * columns_ + column)], p, search);
    for (std::int32_t r = 1; !search.skips(outsideSquare(p, column, row, r - 1)); ++r) {
        visitRing(column, row, r, p, search);
    }
    return search.result();
}

}  // namespace trel
