// A uniform grid over the centres of a reference print's elements, for the scoring's search of
// the reference element to pair with each probe element. Built once per reference, read-only
// after; the reference must not change while the index lives. Searches may share it.
//
// Exact: a search prunes only by lower bounds taken from the elements' actual coordinates with
// the same correctly rounded operations as the scoring, and rounding is monotonic, so a bound
// never exceeds what it bounds; and it leaves out only elements whose compatibility test must
// fail (the probe element's windows, match/GridLanes.h). Where an element was filed plays no
// part in that argument; the grid only orders the search. The quicker forms (distances and
// windows in SIMD lanes, the skip test in one comparison) give the same numbers and answers as
// the plain forms they stand for, so the argument holds for them unchanged; the tests hold
// each to its plain form.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "match/GridLanes.h"
#include "match/NeighbourLists.h"
#include "match/ScanLanes.h"
#include "match/Scoring.h"
#include "model/FingerPrint.h"
#include "model/Point.h"

namespace trel {

namespace detail {

// The extent of some centres.
struct Box {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void add(const Point& c) {
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
        maxX = std::max(maxX, c.x);
        maxY = std::max(maxY, c.y);
    }
};
}  // namespace detail

class ReferenceIndex {
public:
    // An indexed reference element: its centre, its place in the reference and the attributes
    // the compatibility test and the pair weight read, side by side in the order of the grid.
    struct Entry {
        double x, y;
        double areaOf, axisRatioOf, angleOf, valueOf;
        std::int32_t index;  // in the reference
        bool isDegenerate;

        bool degenerate() const { return isDegenerate; }
        double area() const { return areaOf; }
        double axisRatio() const { return axisRatioOf; }
        double angle() const { return angleOf; }
        bool mayHaveAngle() const { return angleOf > -1.0; }
        double value() const { return valueOf; }
    };

    // A reference of up to `scanUpTo` indexed elements (at most kMaxScanned) gets no grid: its
    // searches compute the distances to all of them in SIMD lanes and test only those within
    // reach, nearest first. On every workload measured up to that size the scan costs fewer
    // instructions than the grid, or as many where the searches settle at their hints
    // (docs/performance.md), so it is the default.
    static constexpr std::int32_t kScanUpTo = static_cast<std::int32_t>(kMaxScanned);
    explicit ReferenceIndex(const FingerPrint& reference, std::int32_t scanUpTo = kScanUpTo);

    // Makes this index what the constructor makes of the same arguments, in its own storage:
    // nothing is allocated where it indexed as large a print before.
    void rebuild(const FingerPrint& reference, std::int32_t scanUpTo = kScanUpTo);

    // True iff the searches scan every element rather than walk the grid.
    bool scans() const { return scans_; }

    // A scan in two steps, for a caller that makes the first for many points before it
    // decides any: scanDistances(p, limit, d) puts the squared distances from p to the scanned
    // centres, scanCount() of them (the entries' positions, then padding), in d[0 ..
    // scanCount() - 1] and returns the mask of those below min(limit, kUnpaired), `kWidth` at a
    // time (inlined into a caller compiled for its lanes); scanDecision then makes the
    // decision of pairFor from them.
    // REQUIRES: scans(); for scanDecision, limit > 0 and the distances and mask as
    // scanDistances left them for the same limit.
    std::size_t scanCount() const { return xs_.size(); }
    template <LaneWidth kWidth>
    [[gnu::always_inline]] std::uint64_t scanDistances(const Point& p, double limit,
                                                       double* d) const;
    // scanDistances for the points centreOf(0 .. count - 1): their distances a row of
    // scanCount() after another in d, their masks in masks[0 .. count - 1].
    template <LaneWidth kWidth, class CentreOf>
    [[gnu::always_inline]] void scanDistancesOfEach(std::size_t count, const CentreOf& centreOf,
                                                    double limit, double* d,
                                                    std::uint64_t* masks) const;
    template <class Compatible>
    [[gnu::always_inline]] std::int32_t scanDecision(std::uint64_t within, const double* d,
                                                     double limit, double ratioTestFactor,
                                                     Compatible& compatible,
                                                     double* nearestDistance) const;

    std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
    const Entry& entry(std::int32_t position) const {
        return entries_[static_cast<std::size_t>(position)];
    }

    // The reference element that the scoring's in-order scan pairs with a probe element centred
    // on p, or -1: of the elements j with compatible(j), the nearest (of equal squared distances
    // the lowest j), provided it lies nearer than `limit` and ratioTestFactor x its squared
    // distance is at most the next one's. Squared distances are computed as the scoring does;
    // nothing at or beyond kUnpaired counts. *nearestDistance receives the nearest's squared
    // distance.
    //
    // Compatible provides bool operator()(const Entry&), the compatibility test with that
    // reference element, called only for elements that could still change the result;
    // bool single(const Entry&), the same test where it is the only one so far (a hint's);
    // void beforeSearch(), called before a search that may test many elements (not before the
    // single test of a search settled at its hint); and, if it has them, RefusalWindows
    // refusals(), read after beforeSearch: what the test refuses whatever else holds (the
    // search then tests none of it).
    template <class Compatible>
    std::int32_t pairFor(const Point& p, double limit, double ratioTestFactor,
                         Compatible& compatible, double* nearestDistance) const;

    // The searches of one alignment, every probe element's under the same limit, factor and
    // lists: find(p, compatible, nearestDistance, hint) makes the same decision as pairFor, as
    // the position of the paired entry (or -1). With `lists` (built over this index) and a
    // `hint` (an entry position, or -1), it first tries to settle the search near the hinted
    // entry, from what the lists tell about the centres around it: at the previous alignment's
    // partner most searches end there, so what does not depend on the element is worked out
    // once, when the searches are made.
    class Searches;

    // The `count` indexed centres nearest to that of entry `position`, itself left out, by the
    // scoring's squared distance from it: their positions to near[0 .. n-1], nearest first, and
    // their squared distances to distances[0 .. n-1], where n = min(count, size() - 1) is
    // returned. *beyond receives the squared distance of the next nearest (+inf if none): no
    // centre left out lies nearer.
    // Throws std::invalid_argument unless 0 <= count <= kMaxNeighbours.
    static constexpr std::int32_t kMaxNeighbours = 15;
    std::int32_t nearestOthers(std::int32_t position, std::int32_t count, std::int32_t* near,
                               double* distances, double* beyond) const;

private:
    struct Found {
        double best = kUnpaired;           // smallest squared distance
        const Entry* bestEntry = nullptr;  // its element (of equal distances the lowest index)
        double second = kUnpaired;         // the next smallest, where it can matter (see Search)
    };
    template <class Compatible>
    class Search;

    // Both phases of a search over the grid, its runs tested by Test: the paired entry or -1.
    template <class Test, class Compatible>
    std::int32_t searchGrid(const Point& p, double limit, double ratioTestFactor,
                            Compatible& compatible, double* nearestDistance) const;
    // Offers to `search` every entry that can still change its outcome, and which `refused`
    // does not refuse, from the block of cells around (column, row) outside which the search
    // skips everything: row by row, each row's cells of the block one run of entries.
    template <class Test, class S>
    void sweep(const Point& p, std::int32_t column, std::int32_t row, const RefusalWindows& refused,
               S& search) const;
    // The same decision by a scan of every element (scans_), in four lanes where the processor
    // has them.
    template <class Compatible>
    std::int32_t scan(const Point& p, double limit, double ratioTestFactor, Compatible& compatible,
                      double* nearestDistance) const;
    // scan with its distances `kWidth` at a time; inlined into the two below, each compiled for
    // its lanes. Out of line, as the grid's search is: see Searches::search.
    template <LaneWidth kWidth, class Compatible>
    [[gnu::always_inline]] std::int32_t scanBy(const Point& p, double limit, double ratioTestFactor,
                                               Compatible& compatible,
                                               double* nearestDistance) const;
    template <class Compatible>
    [[gnu::noinline]] std::int32_t scanByTwo(const Point& p, double limit, double ratioTestFactor,
                                             Compatible& compatible, double* nearestDistance) const;
#if TREL_AVX_LANES
    template <class Compatible>
    [[gnu::noinline, gnu::target("avx")]] std::int32_t scanByFour(const Point& p, double limit,
                                                                  double ratioTestFactor,
                                                                  Compatible& compatible,
                                                                  double* nearestDistance) const;
#endif
    std::int32_t columnOf(double x) const;
    std::int32_t rowOf(double y) const;
    std::size_t cellAt(std::int32_t column, std::int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column);
    }
    // A lower bound of the squared distance from p to every centre filed outside the square of
    // cells [column - r, column + r] x [row - r, row + r]; +inf when nothing is filed there.
    double outsideSquare(const Point& p, std::int32_t column, std::int32_t row,
                         std::int32_t r) const;

    std::int32_t columns_ = 0, rows_ = 0;
    double originX_ = 0, originY_ = 0, columnsPerUnit_ = 0, rowsPerUnit_ = 0;
    detail::Box extent_;  // of every indexed centre
    // The entries of cell c are [cellStarts_[c], cellStarts_[c + 1]), the cells row by row: the
    // cells side by side in a row are one run of entries.
    std::vector<std::int32_t> cellStarts_;
    std::vector<Entry> entries_;  // grouped by cell
    // Over the columns up to c (maxX) and from c on (minX), and likewise over the rows.
    std::vector<double> maxXUpTo_, minXFrom_, maxYUpTo_, minYFrom_;
    // Without a grid (one cell, the entries in reference order): their centres coordinate by
    // coordinate, padded with NaN to a multiple of four.
    bool scans_ = false;
    std::vector<double> xs_, ys_;
    // With a grid: the entries' centres and attributes coordinate by coordinate, for sweep.
    GridLanes lanes_;
    // The building's scratch, kept for the next rebuild: the positions indexed, and the cell of
    // each.
    std::vector<std::int32_t> indexed_;
    std::vector<std::size_t> cellOf_;
};

// The state of one search: the scan's best, bestIndex and second, restricted to the offers that
// can still change the outcome, and the rule that says which can. Offers below `floor` have
// been seen by an earlier search over the same state.
template <class Compatible>
class ReferenceIndex::Search {
public:
    Search(double reach, double ratioTestFactor, Compatible& compatible)
        : reach_(reach), ratioTestFactor_(ratioTestFactor), compatible_(compatible) {
        updateSkips();
    }

    // The band [floor, reach) next: what lies below was seen.
    void widen(double floor, double reach) {
        floor_ = floor;
        reach_ = reach;
        updateSkips();
    }

    // Offers element e at squared distance d. What skips(d) leaves out would change nothing
    // here: it lies at or beyond the reach, or beyond the best and not below the cut.
    [[gnu::always_inline]] void offer(double d, const Entry& e) {
        if (!(d < skipsFrom_) || d < floor_) return;
        if (d < found_.best || (d == found_.best && found_.bestEntry != nullptr &&
                                e.index < found_.bestEntry->index)) {
            if (!compatible_(e)) return;
            found_.second = found_.best;
            found_.best = d;
            found_.bestEntry = &e;
            updateCut();
        } else if (d < cut_) {
            if (!compatible_(e)) return;
            found_.second = d;
            updateCut();
        }
    }

    // True iff no element at a squared distance of m or more can change the result:
    // !(m < reach) || (m > best && !(m < cut)), in one comparison (see updateSkips).
    bool skips(double m) const { return !(m < skipsFrom_); }
    // The least squared distance that skips.
    double skipsFrom() const { return skipsFrom_; }

    const Found& found() const { return found_; }
    double cut() const { return cut_; }

private:
    // Beyond the best, an element matters only as a second that could fail the ratio test:
    // below both the current second and ratioTestFactor x best. As best only falls, a later
    // best can only lower that bound, so nothing skipped could have mattered. A NaN product
    // (NaN factor, or an infinite one times 0) decides the test alone: then nothing matters.
    void updateCut() {
        const double ratio = ratioTestFactor_ * found_.best;
        cut_ = ratio >= found_.second ? found_.second : ratio;
        updateSkips();
    }

    // The least m that skips: m > best is m >= the double just above best (best is finite
    // and not negative: a squared distance below the reach, or kUnpaired), so
    // m > best && !(m < cut) is m >= that double, or m >= cut where cut is above it (a NaN
    // cut, below nothing, leaves m > best alone); and either part is m >= the smaller bound.
    // A NaN m skips, as it did: it is below no bound; so does every m under a NaN reach.
    void updateSkips() {
        const double aboveBest =
            std::bit_cast<double>(std::bit_cast<std::uint64_t>(found_.best) + 1);
        const double beyondBest = cut_ > aboveBest ? cut_ : aboveBest;
        skipsFrom_ = reach_ >= beyondBest ? beyondBest : reach_;
    }

    double reach_;
    double floor_ = -std::numeric_limits<double>::infinity();
    double ratioTestFactor_;
    Compatible& compatible_;
    Found found_;
    double cut_ = kUnpaired;
    double skipsFrom_;  // skips(m) iff !(m < skipsFrom_)
};

namespace detail {

// Lower bounds of the squared distance from v to every coordinate <= m, and to every one >= m.
inline double gapToBelow(double v, double m) {
    return m < v ? (v - m) * (v - m) : 0.0;
}
inline double gapToAbove(double v, double m) {
    return m > v ? (m - v) * (m - v) : 0.0;
}

// A cell index for t = (coordinate - origin) x cells per unit: clamped while still a double, so
// that huge, infinite and NaN values never reach the integer cast.
inline std::int32_t clampToCell(double t, std::int32_t cells) {
    if (!(t >= 0.0)) return 0;
    if (t >= static_cast<double>(cells - 1)) return cells - 1;
    return static_cast<std::int32_t>(t);
}

}  // namespace detail

inline std::int32_t ReferenceIndex::columnOf(double x) const {
    return detail::clampToCell((x - originX_) * columnsPerUnit_, columns_);
}

inline std::int32_t ReferenceIndex::rowOf(double y) const {
    return detail::clampToCell((y - originY_) * rowsPerUnit_, rows_);
}

inline double ReferenceIndex::outsideSquare(const Point& p, std::int32_t column, std::int32_t row,
                                            std::int32_t r) const {
    // Whatever lies outside the square lies in a band beyond one of its four sides.
    double bound = std::numeric_limits<double>::infinity();
    if (column - r > 0) {
        const double m = maxXUpTo_[static_cast<std::size_t>(column - r - 1)];
        bound = std::min(bound, detail::gapToBelow(p.x, m));
    }
    if (column + r + 1 < columns_) {
        const double m = minXFrom_[static_cast<std::size_t>(column + r + 1)];
        bound = std::min(bound, detail::gapToAbove(p.x, m));
    }
    if (row - r > 0) {
        const double m = maxYUpTo_[static_cast<std::size_t>(row - r - 1)];
        bound = std::min(bound, detail::gapToBelow(p.y, m));
    }
    if (row + r + 1 < rows_) {
        const double m = minYFrom_[static_cast<std::size_t>(row + r + 1)];
        bound = std::min(bound, detail::gapToAbove(p.y, m));
    }
    return bound;
}

template <class Test, class S>
inline void ReferenceIndex::sweep(const Point& p, std::int32_t column, std::int32_t row,
                                  const RefusalWindows& refused, S& search) const {
    // The columns: every centre in a column left of `left` lies at least the gap to the band of
    // those columns away, and likewise right of `right`; the running extents are the centres'
    // own coordinates, so the gaps are lower bounds of the scoring's distances (see
    // outsideSquare).
    std::int32_t left = column, right = column;
    while (left > 0 &&
           !search.skips(detail::gapToBelow(p.x, maxXUpTo_[static_cast<std::size_t>(left - 1)]))) {
        --left;
    }
    while (right + 1 < columns_ &&
           !search.skips(detail::gapToAbove(p.x, minXFrom_[static_cast<std::size_t>(right + 1)]))) {
        ++right;
    }
    Test test(lanes_, p, search.skipsFrom(), refused);
    const Entry* const entries = entries_.data();
    double d[GridLanes::kMaxRun + GridLanes::kPadding];
    // The cells of row y from left to right, one run; of its offers the nearest first: when it
    // is compatible, the cut it sets spares the others their compatibility tests (the order
    // of offers never changes the result).
    const std::int32_t* const starts = cellStarts_.data();
    const std::size_t columns = static_cast<std::size_t>(columns_);
    auto sweepRow = [&](std::int32_t y) {
        const std::size_t first = static_cast<std::size_t>(y) * columns;
        std::int32_t from = starts[first + static_cast<std::size_t>(left)];
        const std::int32_t to = starts[first + static_cast<std::size_t>(right) + 1];
        while (from < to) {
            const std::size_t n = std::min(static_cast<std::size_t>(to - from), GridLanes::kMaxRun);
            const std::uint64_t offered = test.offered(static_cast<std::size_t>(from), n, d);
            if (offered != 0) {
                int nearest = std::countr_zero(offered);
                for (std::uint64_t rest = offered & (offered - 1); rest != 0; rest &= rest - 1) {
                    const int k = std::countr_zero(rest);
                    if (d[k] < d[nearest]) nearest = k;
                }
                search.offer(d[nearest], entries[from + nearest]);
                for (std::uint64_t rest = offered & ~(std::uint64_t{1} << nearest); rest != 0;
                     rest &= rest - 1) {
                    const int k = std::countr_zero(rest);
                    search.offer(d[k], entries[from + k]);
                }
                test.lower(search.skipsFrom());
            }
            from += static_cast<std::int32_t>(n);
        }
    };
    // p's own row first, then outwards row by row while a row's band may hold what matters:
    // whatever p's row yields narrows the rows the others must look at. Every centre in the
    // rows up to y lies at least the gap to maxYUpTo_[y] away, and so on above.
    sweepRow(row);
    for (std::int32_t y = row - 1;
         y >= 0 && !search.skips(detail::gapToBelow(p.y, maxYUpTo_[static_cast<std::size_t>(y)]));
         --y) {
        sweepRow(y);
    }
    for (std::int32_t y = row + 1; y < rows_ && !search.skips(detail::gapToAbove(
                                                    p.y, minYFrom_[static_cast<std::size_t>(y)]));
         ++y) {
        sweepRow(y);
    }
}

template <class Test, class Compatible>
std::int32_t ReferenceIndex::searchGrid(const Point& p, double limit, double ratioTestFactor,
                                        Compatible& compatible, double* nearestDistance) const {
    // What the probe element's windows refuse, where its test says.
    RefusalWindows refused;
    if constexpr (requires { compatible.refusals(); }) refused = compatible.refusals();
    // First within the limit, where a best must lie to be paired.
    Search<Compatible> search(std::min(limit, kUnpaired), ratioTestFactor, compatible);
    const std::int32_t column = columnOf(p.x), row = rowOf(p.y);
    sweep<Test>(p, column, row, refused, search);
    if (search.found().bestEntry == nullptr) return -1;
    // Then, for the ratio test, the band from the limit to the cut, if there is one: the
    // offers skip what lies below the limit, which was offered.
    if (limit < kUnpaired && search.cut() > limit) {
        search.widen(limit, std::min(search.cut(), kUnpaired));
        sweep<Test>(p, column, row, refused, search);
    }
    const Found& f = search.found();
    if (!(ratioTestFactor * f.best <= f.second)) return -1;
    *nearestDistance = f.best;
    return static_cast<std::int32_t>(f.bestEntry - entries_.data());
}

template <class Compatible>
std::int32_t ReferenceIndex::scan(const Point& p, double limit, double ratioTestFactor,
                                  Compatible& compatible, double* nearestDistance) const {
#if TREL_AVX_LANES
    if (avxLanes()) return scanByFour(p, limit, ratioTestFactor, compatible, nearestDistance);
#endif
    return scanByTwo(p, limit, ratioTestFactor, compatible, nearestDistance);
}

template <class Compatible>
std::int32_t ReferenceIndex::scanByTwo(const Point& p, double limit, double ratioTestFactor,
                                       Compatible& compatible, double* nearestDistance) const {
    return scanBy<LaneWidth::two>(p, limit, ratioTestFactor, compatible, nearestDistance);
}

#if TREL_AVX_LANES
template <class Compatible>
std::int32_t ReferenceIndex::scanByFour(const Point& p, double limit, double ratioTestFactor,
                                        Compatible& compatible, double* nearestDistance) const {
    return scanBy<LaneWidth::four>(p, limit, ratioTestFactor, compatible, nearestDistance);
}
#endif

template <LaneWidth kWidth, class Compatible>
inline std::int32_t ReferenceIndex::scanBy(const Point& p, double limit, double ratioTestFactor,
                                           Compatible& compatible, double* nearestDistance) const {
    double d[kMaxScanned];
    const std::uint64_t within = scanDistances<kWidth>(p, limit, d);
    return scanDecision(within, d, limit, ratioTestFactor, compatible, nearestDistance);
}

template <LaneWidth kWidth>
inline std::uint64_t ReferenceIndex::scanDistances(const Point& p, double limit, double* d) const {
    // Every distance at once. A centre p that is not finite is at an infinite or NaN distance
    // from every entry, below no reach.
    const double reach = std::min(limit, kUnpaired);
#if TREL_AVX_LANES
    if constexpr (kWidth == LaneWidth::four) {
        return detail::squaredDistancesFours(xs_.data(), ys_.data(), xs_.size(), p, reach, d);
    }
#endif
    return squaredDistancesBelow(xs_.data(), ys_.data(), xs_.size(), p, reach, d, kWidth);
}

template <LaneWidth kWidth, class CentreOf>
inline void ReferenceIndex::scanDistancesOfEach(std::size_t count, const CentreOf& centreOf,
                                                double limit, double* d,
                                                std::uint64_t* masks) const {
#if TREL_AVX_LANES
    if constexpr (kWidth == LaneWidth::four) {
        detail::squaredDistancesOfEachFours(xs_.data(), ys_.data(), xs_.size(), count, centreOf,
                                            std::min(limit, kUnpaired), d, masks);
        return;
    }
#endif
    const std::size_t n = xs_.size();
    for (std::size_t k = 0; k < count; ++k) {
        masks[k] = scanDistances<kWidth>(centreOf(k), limit, d + k * n);
    }
}

template <class Compatible>
inline std::int32_t ReferenceIndex::scanDecision(std::uint64_t within, const double* d,
                                                 double limit, double ratioTestFactor,
                                                 Compatible& compatible,
                                                 double* nearestDistance) const {
    // Only the distances within reach, where a best must lie, are offered, the nearest first,
    // whose cut then spares most of the others their compatibility tests. The offers are the
    // grid's, so the decision is too; only their order differs, which never changes it.
    if (within == 0) return -1;
    const double reach = std::min(limit, kUnpaired);
    std::int32_t nearest = std::countr_zero(within);
    for (std::uint64_t rest = within & (within - 1); rest != 0; rest &= rest - 1) {
        const std::int32_t k = std::countr_zero(rest);
        if (d[k] < d[nearest]) nearest = k;
    }
    Search<Compatible> search(reach, ratioTestFactor, compatible);
    const Entry* const entries = entries_.data();
    search.offer(d[nearest], entries[nearest]);
    for (std::uint64_t rest = within & ~(std::uint64_t{1} << nearest); rest != 0;
         rest &= rest - 1) {
        const std::int32_t k = std::countr_zero(rest);
        search.offer(d[k], entries[k]);
    }
    if (search.found().bestEntry == nullptr) return -1;
    // Then, for the ratio test, the band from the limit to the cut, if there is one: the
    // offers skip what lies below the limit, which was offered, and beyond the cut.
    if (limit < kUnpaired && search.cut() > limit) {
        search.widen(limit, std::min(search.cut(), kUnpaired));
        const std::int32_t n = size();
        for (std::int32_t k = 0; k < n; ++k) search.offer(d[k], entries[k]);
    }
    const Found& f = search.found();
    if (!(ratioTestFactor * f.best <= f.second)) return -1;
    *nearestDistance = f.best;
    return static_cast<std::int32_t>(f.bestEntry - entries);
}

class ReferenceIndex::Searches {
public:
    Searches(const ReferenceIndex& index, double limit, double ratioTestFactor,
             const NeighbourLists* lists);

    // How find makes a scanned index's scan: not at all (REQUIRES: the index does not scan; a
    // scanned index has no grid to search), inline two or four lanes at a time (in a caller
    // compiled for those lanes), or out of line in the widest lanes the processor has.
    enum class Scan { never, inTwoLanes, inFourLanes, widest };
    template <Scan kScan = Scan::widest, class Compatible>
    std::int32_t find(const Point& p, Compatible& compatible, double* nearestDistance,
                      std::int32_t hint) const;
    const Entry& entry(std::int32_t position) const {
        return entries_[static_cast<std::size_t>(position)];
    }
    // True iff find scans the index (it is searchable, and scans) and hints play no part (no
    // lists): then find(p, ...) is index.scanDecision on index.scanDistances(p, limit(), ...).
    bool scansAlone() const { return scans_ && lists_ == nullptr; }
    double limit() const { return limit_; }
    double ratioTestFactor() const { return ratioTestFactor_; }

private:
    // The rest of find where `hint` (-1 for none) has not settled the search: d and hintTested
    // as find leaves them. In the widest lanes the processor has: each width's search
    // (searchBy) one function out of line, compiled for its lanes with everything it calls
    // inlined, so that its state does not crowd the registers of the caller's loop, where most
    // searches settle at their hints.
    template <class Compatible>
    std::int32_t search(const Point& p, Compatible& compatible, double* nearestDistance,
                        std::int32_t hint, double d, bool hintTested) const;
    // search out of line: for the loops of scanned indexes, which come here only with no search
    // to make, and whose registers a search's call would crowd.
    template <class Compatible>
    [[gnu::noinline]] std::int32_t searchOutOfLine(const Point& p, Compatible& compatible,
                                                   double* nearestDistance, std::int32_t hint,
                                                   double d, bool hintTested) const;
    template <class Test, class Compatible>
    std::int32_t searchBy(const Point& p, Compatible& compatible, double* nearestDistance,
                          std::int32_t hint, double d, bool hintTested) const;
    template <class Compatible>
    [[gnu::noinline, gnu::flatten]] std::int32_t searchByTwo(const Point& p, Compatible& compatible,
                                                             double* nearestDistance,
                                                             std::int32_t hint, double d,
                                                             bool hintTested) const;
#if TREL_AVX_LANES
    template <class Compatible>
    [[gnu::noinline, gnu::flatten, gnu::target("avx")]] std::int32_t searchByFour(
        const Point& p, Compatible& compatible, double* nearestDistance, std::int32_t hint,
        double d, bool hintTested) const;
#endif
    // The search near entry `hint`, at squared distance d from p, when it is not settled at h
    // itself (hintTested: h has failed its compatibility test): true with the outcome in
    // *found if the lists prove that nothing beyond h's neighbours can change it.
    template <class Compatible>
    bool searchNear(std::int32_t hint, double d, bool hintTested, const Point& p,
                    Compatible& compatible, double* nearestDistance, std::int32_t* found) const;

    const ReferenceIndex& index_;
    const Entry* entries_;
    double limit_, ratioTestFactor_;
    double reach_;                 // min(limit, kUnpaired): no best lies at or beyond it
    bool searchable_;              // limit > 0 and something indexed: otherwise nothing pairs
    const NeighbourLists* lists_;  // null unless given and built for the factor
    // A hint at d < settledReach_ (and within its settled radius) is settled; 0 where the
    // factor x d of the ratio test could reach kUnpaired below reach_, see find.
    double settledReach_;
    bool scans_;  // searchable, and the index scans
};

inline ReferenceIndex::Searches::Searches(const ReferenceIndex& index, double limit,
                                          double ratioTestFactor, const NeighbourLists* lists)
    : index_(index),
      entries_(index.entries_.data()),
      limit_(limit),
      ratioTestFactor_(ratioTestFactor),
      reach_(std::min(limit, kUnpaired)),
      searchable_(limit > 0.0 && !index.entries_.empty()),
      lists_(searchable_ && lists != nullptr && lists->serves(ratioTestFactor) ? lists : nullptr),
      // For 0 <= d < reach_ and a finite factor, factor x d is at most factor x reach_ (rounding
      // is monotonic) if the factor is >= 0, and at most 0 if not.
      settledReach_(lists_ != nullptr && std::isfinite(ratioTestFactor) &&
                            ratioTestFactor * reach_ <= kUnpaired
                        ? reach_
                        : 0.0),
      scans_(searchable_ && index.scans_) {}

template <ReferenceIndex::Searches::Scan kScan, class Compatible>
std::int32_t ReferenceIndex::Searches::find(const Point& p, Compatible& compatible,
                                            double* nearestDistance, std::int32_t hint) const {
    // Without a search to make there are no lists either: search() returns -1.
    const bool hinted = hint >= 0 && lists_ != nullptr;
    double d = 0.0;
    bool hintTested = false;
    if (hinted) {
        // Close enough to h, h is the only candidate: it decides if compatible. The test is
        // d < settled(hint) && d < reach_ && ratioTestFactor_ x d <= kUnpaired, its last two
        // parts folded into d < settledReach_ wherever they can be. A non-finite centre is at an
        // infinite or NaN distance, never settled.
        const Entry& h = entry(hint);
        const double dx = h.x - p.x, dy = h.y - p.y;
        d = dx * dx + dy * dy;
        if (d < lists_->settled(hint) &&
            (d < settledReach_ || (d < reach_ && ratioTestFactor_ * d <= kUnpaired))) [[likely]] {
            if (compatible.single(h)) [[likely]] {
                *nearestDistance = d;
                return hint;
            }
            hintTested = true;
        }
    }
    // A small reference unsettled at the hint is scanned straight away: the scan costs less
    // than a search among the hint's neighbours.
    if constexpr (kScan == Scan::widest) {
        if (scans_) return index_.scan(p, limit_, ratioTestFactor_, compatible, nearestDistance);
    } else if constexpr (kScan != Scan::never) {
        constexpr LaneWidth kWidth = kScan == Scan::inFourLanes ? LaneWidth::four : LaneWidth::two;
        if (scans_) {
            return index_.scanBy<kWidth>(p, limit_, ratioTestFactor_, compatible, nearestDistance);
        }
    }
    if constexpr (kScan == Scan::never) {
        return search(p, compatible, nearestDistance, hinted ? hint : -1, d, hintTested);
    } else {
        return searchOutOfLine(p, compatible, nearestDistance, hinted ? hint : -1, d, hintTested);
    }
}

template <class Compatible>
std::int32_t ReferenceIndex::Searches::searchOutOfLine(const Point& p, Compatible& compatible,
                                                       double* nearestDistance, std::int32_t hint,
                                                       double d, bool hintTested) const {
    return search(p, compatible, nearestDistance, hint, d, hintTested);
}

template <class Compatible>
inline std::int32_t ReferenceIndex::Searches::search(const Point& p, Compatible& compatible,
                                                     double* nearestDistance, std::int32_t hint,
                                                     double d, bool hintTested) const {
#if TREL_AVX_LANES
    if (avxLanes()) return searchByFour(p, compatible, nearestDistance, hint, d, hintTested);
#endif
    return searchByTwo(p, compatible, nearestDistance, hint, d, hintTested);
}

template <class Compatible>
std::int32_t ReferenceIndex::Searches::searchByTwo(const Point& p, Compatible& compatible,
                                                   double* nearestDistance, std::int32_t hint,
                                                   double d, bool hintTested) const {
#if TREL_ALIGN_LANES
    return searchBy<RunTest<LaneWidth::two>>(p, compatible, nearestDistance, hint, d, hintTested);
#else
    return searchBy<RunTest<LaneWidth::one>>(p, compatible, nearestDistance, hint, d, hintTested);
#endif
}

#if TREL_AVX_LANES
template <class Compatible>
std::int32_t ReferenceIndex::Searches::searchByFour(const Point& p, Compatible& compatible,
                                                    double* nearestDistance, std::int32_t hint,
                                                    double d, bool hintTested) const {
    return searchBy<RunTest<LaneWidth::four>>(p, compatible, nearestDistance, hint, d, hintTested);
}
#endif

template <class Test, class Compatible>
std::int32_t ReferenceIndex::Searches::searchBy(const Point& p, Compatible& compatible,
                                                double* nearestDistance, std::int32_t hint,
                                                double d, bool hintTested) const {
    // Squared distances are never negative, and a non-finite centre is at an infinite or NaN
    // distance from everything: neither can pair.
    // Finite coordinates, in one test: x - x is 0 for every finite x, NaN for any other.
    if (!searchable_ || !((p.x - p.x) + (p.y - p.y) == 0.0)) return -1;
    if (hint >= 0) {
        std::int32_t found = -1;
        if (searchNear(hint, d, hintTested, p, compatible, nearestDistance, &found)) return found;
    }
    compatible.beforeSearch();
    return index_.searchGrid<Test>(p, limit_, ratioTestFactor_, compatible, nearestDistance);
}

template <class Compatible>
bool ReferenceIndex::Searches::searchNear(std::int32_t hint, double d, bool hintTested,
                                          const Point& p, Compatible& compatible,
                                          double* nearestDistance, std::int32_t* found) const {
    const NeighbourLists& lists = *lists_;
    // In locals: a compatibility test may call out, after which members would be read again.
    const Entry* const entries = entries_;
    const double px = p.x, py = p.y;
    const Entry& h = entries[hint];
    // Every centre not among h's neighbours lies at least `complete` from h. Farther than half
    // that from h, the neighbours seldom settle a search (they leave too little room beyond
    // them) and the grid's sweep costs less than trying: on non-matching prints most searches
    // land so. Which of the two decides never changes the answer.
    if (!(d * 4.0 < lists.useful(hint))) return false;
    compatible.beforeSearch();
    const NeighbourLists::Span neighbours = lists.neighbours(hint);
    const double beyond =
        detail::squaredDistanceAtLeast(neighbours.complete - detail::distanceAtMost(d));
    if (!(beyond > 0.0)) return false;
    Search<Compatible> search(reach_, ratioTestFactor_, compatible);
    // Inlined by force: with a pairing loop for each mode GCC would otherwise call it.
    auto offerAll = [&]() __attribute__((always_inline)) {
        if (!hintTested) search.offer(d, h);
        for (std::int32_t k = 0; k < neighbours.count; ++k) {
            const Entry& e = entries[neighbours.positions[k]];
            const double ex = e.x - px, ey = e.y - py;
            search.offer(ex * ex + ey * ey, e);
        }
    };
    offerAll();
    if (!search.skips(beyond)) return false;
    if (search.found().bestEntry == nullptr) {
        *found = -1;
        return true;
    }
    if (limit_ < kUnpaired && search.cut() > limit_) {
        search.widen(limit_, std::min(search.cut(), kUnpaired));
        offerAll();
        if (!search.skips(beyond)) return false;
    }
    const Found& f = search.found();
    *found = -1;
    if (ratioTestFactor_ * f.best <= f.second) {
        *nearestDistance = f.best;
        *found = static_cast<std::int32_t>(f.bestEntry - entries);
    }
    return true;
}

template <class Compatible>
std::int32_t ReferenceIndex::pairFor(const Point& p, double limit, double ratioTestFactor,
                                     Compatible& compatible, double* nearestDistance) const {
    const std::int32_t found =
        Searches(*this, limit, ratioTestFactor, nullptr).find(p, compatible, nearestDistance, -1);
    return found < 0 ? -1 : entry(found).index;
}

}  // namespace trel
