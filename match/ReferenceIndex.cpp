#include "match/ReferenceIndex.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <string>

namespace trel {

namespace {

// Centres per cell on average: a search sweeps a row of cells as one run in lanes, so what
// costs is a row's start and the lanes wasted on centres out of reach; of 1 to 8 a cell, 4
// cost the fewest instructions on the compare benchmarks. The grid so holds about a quarter as
// many cells as the reference has elements.
constexpr double kCentresPerCell = 4.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Splits `cells` cells over an extent of width x height, in proportion.
std::int32_t columnsFor(double cells, double width, double height) {
    if (!(width > 0.0)) return 1;
    if (!(height > 0.0)) return detail::clampToCell(cells, static_cast<std::int32_t>(cells) + 1);
    const double columns = std::sqrt(cells * (width / height)) + 0.5;
    return std::max(1, detail::clampToCell(columns, static_cast<std::int32_t>(cells) + 1));
}

// In place, over each band's own extent: the running maximum from the first band on, and the
// running minimum from the last band back.
void runningMax(std::vector<double>& v) {
    for (std::size_t k = 1; k < v.size(); ++k) v[k] = std::max(v[k], v[k - 1]);
}

void runningMinFromEnd(std::vector<double>& v) {
    for (std::size_t k = v.size(); k-- > 1;) v[k - 1] = std::min(v[k - 1], v[k]);
}

}  // namespace

ReferenceIndex::ReferenceIndex(const FingerPrint& reference, std::int32_t scanUpTo) {
    rebuild(reference, scanUpTo);
}

void ReferenceIndex::rebuild(const FingerPrint& reference, std::int32_t scanUpTo) {
    columns_ = rows_ = 0;
    originX_ = originY_ = columnsPerUnit_ = rowsPerUnit_ = 0;
    extent_ = detail::Box{};
    scans_ = false;
    std::vector<std::int32_t>& indexed = indexed_;
    indexed.clear();
    for (std::int32_t j = 0; j < reference.count(); ++j) {
        const Point& c = reference.elts[static_cast<std::size_t>(j)].center;
        // Beyond any reach: an infinite coordinate gives an infinite or NaN distance.
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        indexed.push_back(j);
        extent_.add(c);
    }
    if (indexed.empty()) {
        cellStarts_.clear();
        entries_.clear();
        maxXUpTo_.clear();
        minXFrom_.clear();
        maxYUpTo_.clear();
        minYFrom_.clear();
        xs_.clear();
        ys_.clear();
        lanes_.clear();
        return;
    }

    // The width or height may overflow to infinity; every centre then files into one band,
    // which costs speed, not exactness.
    const double width = extent_.maxX - extent_.minX, height = extent_.maxY - extent_.minY;
    scans_ =
        scanUpTo > 0 && indexed.size() <= std::min(static_cast<std::size_t>(scanUpTo), kMaxScanned);
    const double cellTarget =
        scans_ ? 1.0
               : std::max(1.0, std::floor(static_cast<double>(indexed.size()) / kCentresPerCell));
    columns_ = columnsFor(cellTarget, width, height);
    rows_ = std::max(1, static_cast<std::int32_t>(cellTarget) / columns_);
    originX_ = extent_.minX;
    originY_ = extent_.minY;
    columnsPerUnit_ = width > 0.0 ? columns_ / width : 0.0;
    rowsPerUnit_ = height > 0.0 ? rows_ / height : 0.0;

    // File the centres by cell: a counting sort, within a cell by reference index.
    const std::size_t cellCount =
        static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::vector<std::int32_t>& starts = cellStarts_;
    starts.assign(cellCount + 1, 0);
    std::vector<std::size_t>& cellOf = cellOf_;
    cellOf.resize(indexed.size());
    for (std::size_t k = 0; k < indexed.size(); ++k) {
        const Point& c = reference.elts[static_cast<std::size_t>(indexed[k])].center;
        cellOf[k] = static_cast<std::size_t>(rowOf(c.y)) * static_cast<std::size_t>(columns_) +
                    static_cast<std::size_t>(columnOf(c.x));
        ++starts[cellOf[k] + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c) starts[c + 1] += starts[c];

    entries_.resize(indexed.size());
    // Each band's own extent first, then the running extents over the bands in place.
    std::vector<double>& columnMinX = minXFrom_;
    std::vector<double>& columnMaxX = maxXUpTo_;
    std::vector<double>& rowMinY = minYFrom_;
    std::vector<double>& rowMaxY = maxYUpTo_;
    columnMinX.assign(static_cast<std::size_t>(columns_), kInfinity);
    columnMaxX.assign(static_cast<std::size_t>(columns_), -kInfinity);
    rowMinY.assign(static_cast<std::size_t>(rows_), kInfinity);
    rowMaxY.assign(static_cast<std::size_t>(rows_), -kInfinity);
    // Each cell's start serves as its next place while the entries are filed, and ends as the
    // next cell's start: shifted back by one cell after.
    for (std::size_t k = 0; k < indexed.size(); ++k) {
        const Element& e = reference.elts[static_cast<std::size_t>(indexed[k])];
        const Point& c = e.center;
        entries_[static_cast<std::size_t>(starts[cellOf[k]]++)] = {
            c.x, c.y, e.area, e.axisRatio, e.angle, e.value, indexed[k], e.isDegenerate()};
        const std::size_t x = cellOf[k] % static_cast<std::size_t>(columns_);
        const std::size_t y = cellOf[k] / static_cast<std::size_t>(columns_);
        columnMinX[x] = std::min(columnMinX[x], c.x);
        columnMaxX[x] = std::max(columnMaxX[x], c.x);
        rowMinY[y] = std::min(rowMinY[y], c.y);
        rowMaxY[y] = std::max(rowMaxY[y], c.y);
    }
    for (std::size_t c = cellCount; c > 0; --c) starts[c] = starts[c - 1];
    starts[0] = 0;

    xs_.clear();
    ys_.clear();
    lanes_.clear();
    if (!scans_) {
        lanes_.resize(entries_.size());
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            const Entry& e = entries_[k];
            lanes_.set(k, {e.x, e.y}, e.areaOf, e.axisRatioOf);
        }
    } else {
        // One cell, filed by reference index: the scan's positions are the entries'.
        const std::size_t padded = (entries_.size() + 3) / 4 * 4;
        xs_.assign(padded, std::numeric_limits<double>::quiet_NaN());
        ys_.assign(padded, std::numeric_limits<double>::quiet_NaN());
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            xs_[k] = entries_[k].x;
            ys_[k] = entries_[k].y;
        }
    }

    // Running extents over the bands: what lies left of (below) a band and what lies right of
    // (above) it, taken from the centres actually filed there.
    runningMax(maxXUpTo_);
    runningMinFromEnd(minXFrom_);
    runningMax(maxYUpTo_);
    runningMinFromEnd(minYFrom_);
}

std::int32_t ReferenceIndex::nearestOthers(std::int32_t position, std::int32_t count,
                                           std::int32_t* near, double* distances,
                                           double* beyond) const {
    // The count + 1 nearest so far, nearest first (of equal distances the earlier found), in a
    // buffer of fixed size: this runs once per reference element.
    struct Kept {
        double distance;
        std::int32_t position;
    };
    if (count < 0 || count > kMaxNeighbours) {
        throw std::invalid_argument("nearestOthers: a count of " + std::to_string(count) +
                                    " neighbours is outside 0.." + std::to_string(kMaxNeighbours));
    }
    std::array<Kept, kMaxNeighbours + 1> kept;
    std::size_t held = 0;
    const std::size_t wanted = static_cast<std::size_t>(count) + 1;
    const Entry& self = entries_[static_cast<std::size_t>(position)];
    const Point p{self.x, self.y};
    auto offerCell = [&](std::int32_t x, std::int32_t y) {
        const std::size_t c = cellAt(x, y);
        for (std::int32_t k = cellStarts_[c]; k < cellStarts_[c + 1]; ++k) {
            if (k == position) continue;
            const Entry& e = entries_[static_cast<std::size_t>(k)];
            const double dx = e.x - p.x, dy = e.y - p.y;
            const double d = dx * dx + dy * dy;
            if (held == wanted && !(d < kept[held - 1].distance)) continue;
            if (held < wanted) ++held;  // else the farthest kept drops out
            std::size_t at = held - 1;
            for (; at > 0 && kept[at - 1].distance > d; --at) kept[at] = kept[at - 1];
            kept[at] = {d, k};
        }
    };
    const std::int32_t column = columnOf(p.x), row = rowOf(p.y);
    offerCell(column, row);
    for (std::int32_t r = 1;; ++r) {
        // Done when the rings cover the grid, or when nothing outside them can be nearer than
        // the farthest kept (centres may lie at an infinite squared distance, and still count).
        const std::int32_t done = r - 1;
        if (column - done <= 0 && column + done >= columns_ - 1 && row - done <= 0 &&
            row + done >= rows_ - 1) {
            break;
        }
        if (held == wanted && !(outsideSquare(p, column, row, done) < kept[held - 1].distance)) {
            break;
        }
        for (std::int32_t x = std::max(column - r, 0); x <= std::min(column + r, columns_ - 1);
             ++x) {
            if (row - r >= 0) offerCell(x, row - r);
            if (row + r < rows_) offerCell(x, row + r);
        }
        for (std::int32_t y = std::max(row - r + 1, 0); y <= std::min(row + r - 1, rows_ - 1);
             ++y) {
            if (column - r >= 0) offerCell(column - r, y);
            if (column + r < columns_) offerCell(column + r, y);
        }
    }
    const std::size_t n = std::min(held, static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < n; ++k) {
        near[k] = kept[k].position;
        distances[k] = kept[k].distance;
    }
    *beyond = held > n ? kept[n].distance : kInfinity;
    return static_cast<std::int32_t>(n);
}

}  // namespace trel
