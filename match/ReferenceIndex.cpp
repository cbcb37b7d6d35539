#include "match/ReferenceIndex.h"

#include <limits>

namespace trel {

namespace {

// Centres per cell on average: few enough to scan a cell quickly, enough to leave few cells
// empty. The grid so holds about half as many cells as the reference has elements.
constexpr double kCentresPerCell = 2.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A cell index for t = (coordinate - origin) x cells per unit: clamped while still a double, so
// that huge, infinite and NaN values never reach the integer cast.
std::int32_t clampToCell(double t, std::int32_t cells) {
    if (!(t >= 0.0)) return 0;
    if (t >= static_cast<double>(cells - 1)) return cells - 1;
    return static_cast<std::int32_t>(t);
}

// Splits `cells` cells over an extent of width x height, in proportion.
std::int32_t columnsFor(double cells, double width, double height) {
    if (!(width > 0.0)) return 1;
    if (!(height > 0.0)) return clampToCell(cells, static_cast<std::int32_t>(cells) + 1);
    const double columns = std::sqrt(cells * (width / height)) + 0.5;
    return std::max(1, clampToCell(columns, static_cast<std::int32_t>(cells) + 1));
}

// Lower bounds of the squared distance from v to every coordinate <= m, and >= m.
double gapToBelow(double v, double m) { return m < v ? (v - m) * (v - m) : 0.0; }
double gapToAbove(double v, double m) { return m > v ? (m - v) * (m - v) : 0.0; }

}  // namespace

ReferenceIndex::ReferenceIndex(const FingerPrint& reference) {
    std::vector<std::int32_t> indexed;
    all_ = {kInfinity, -kInfinity, kInfinity, -kInfinity};
    for (std::int32_t j = 0; j < reference.count(); ++j) {
        const Point& c = reference.elts[static_cast<std::size_t>(j)].center;
        // Beyond any reach: an infinite coordinate gives an infinite or NaN distance.
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        indexed.push_back(j);
        all_ = {std::min(all_.minX, c.x), std::max(all_.maxX, c.x), std::min(all_.minY, c.y),
                std::max(all_.maxY, c.y)};
    }
    if (indexed.empty()) return;

    // The width or height may overflow to infinity; every centre then files into one band,
    // which costs speed, not exactness.
    const double width = all_.maxX - all_.minX, height = all_.maxY - all_.minY;
    const double cells = std::max(1.0, std::floor(static_cast<double>(indexed.size()) / kCentresPerCell));
    columns_ = columnsFor(cells, width, height);
    rows_ = std::max(1, static_cast<std::int32_t>(cells) / columns_);
    originX_ = all_.minX;
    originY_ = all_.minY;
    columnsPerUnit_ = width > 0.0 ? columns_ / width : 0.0;
    rowsPerUnit_ = height > 0.0 ? rows_ / height : 0.0;

    // File the centres by cell (a counting sort; within a cell by reference index).
    const std::size_t cellCount = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::vector<std::int32_t> cellOf(indexed.size());
    first_.assign(cellCount + 1, 0);
    for (std::size_t k = 0; k < indexed.size(); ++k) {
        const Point& c = reference.elts[static_cast<std::size_t>(indexed[k])].center;
        cellOf[k] = rowOf(c.y) * columns_ + columnOf(c.x);
        ++first_[static_cast<std::size_t>(cellOf[k]) + 1];
    }
    for (std::size_t cell = 0; cell < cellCount; ++cell) first_[cell + 1] += first_[cell];

    std::vector<std::int32_t> next(first_.begin(), first_.end() - 1);
    xs_.resize(indexed.size());
    ys_.resize(indexed.size());
    ids_.resize(indexed.size());
    boxes_.assign(cellCount, {kInfinity, -kInfinity, kInfinity, -kInfinity});
    std::vector<double> columnMinX(static_cast<std::size_t>(columns_), kInfinity);
    std::vector<double> columnMaxX(static_cast<std::size_t>(columns_), -kInfinity);
    std::vector<double> rowMinY(static_cast<std::size_t>(rows_), kInfinity);
    std::vector<double> rowMaxY(static_cast<std::size_t>(rows_), -kInfinity);
    for (std::size_t k = 0; k < indexed.size(); ++k) {
        const Point& c = reference.elts[static_cast<std::size_t>(indexed[k])].center;
        const std::size_t cell = static_cast<std::size_t>(cellOf[k]);
        const std::size_t slot = static_cast<std::size_t>(next[cell]++);
        xs_[slot] = c.x;
        ys_[slot] = c.y;
        ids_[slot] = indexed[k];
        Box& b = boxes_[cell];
        b = {std::min(b.minX, c.x), std::max(b.maxX, c.x), std::min(b.minY, c.y),
             std::max(b.maxY, c.y)};
        const std::size_t x = cell % static_cast<std::size_t>(columns_);
        const std::size_t y = cell / static_cast<std::size_t>(columns_);
        columnMinX[x] = std::min(columnMinX[x], c.x);
        columnMaxX[x] = std::max(columnMaxX[x], c.x);
        rowMinY[y] = std::min(rowMinY[y], c.y);
        rowMaxY[y] = std::max(rowMaxY[y], c.y);
    }

    // Running extents over the bands: what lies left of (below) a band and what lies right of
    // (above) it, taken from the centres actually filed there.
    maxXUpTo_ = columnMaxX;
    minXFrom_ = columnMinX;
    for (std::size_t x = 1; x < maxXUpTo_.size(); ++x) {
        maxXUpTo_[x] = std::max(maxXUpTo_[x], maxXUpTo_[x - 1]);
    }
    for (std::size_t x = minXFrom_.size() - 1; x > 0; --x) {
        minXFrom_[x - 1] = std::min(minXFrom_[x - 1], minXFrom_[x]);
    }
    maxYUpTo_ = rowMaxY;
    minYFrom_ = rowMinY;
    for (std::size_t y = 1; y < maxYUpTo_.size(); ++y) {
        maxYUpTo_[y] = std::max(maxYUpTo_[y], maxYUpTo_[y - 1]);
    }
    for (std::size_t y = minYFrom_.size() - 1; y > 0; --y) {
        minYFrom_[y - 1] = std::min(minYFrom_[y - 1], minYFrom_[y]);
    }
}

std::int32_t ReferenceIndex::columnOf(double x) const {
    return clampToCell((x - originX_) * columnsPerUnit_, columns_);
}

std::int32_t ReferenceIndex::rowOf(double y) const {
    return clampToCell((y - originY_) * rowsPerUnit_, rows_);
}

double ReferenceIndex::outsideSquare(const Point& p, std::int32_t column, std::int32_t row,
                                     std::int32_t r) const {
    // Whatever lies outside the square lies in a band beyond one of its four sides.
    double bound = kInfinity;
    if (column - r - 1 >= 0) {
        bound = std::min(bound, gapToBelow(p.x, maxXUpTo_[static_cast<std::size_t>(column - r - 1)]));
    }
    if (column + r + 1 < columns_) {
        bound = std::min(bound, gapToAbove(p.x, minXFrom_[static_cast<std::size_t>(column + r + 1)]));
    }
    if (row - r - 1 >= 0) {
        bound = std::min(bound, gapToBelow(p.y, maxYUpTo_[static_cast<std::size_t>(row - r - 1)]));
    }
    if (row + r + 1 < rows_) {
        bound = std::min(bound, gapToAbove(p.y, minYFrom_[static_cast<std::size_t>(row + r + 1)]));
    }
    return bound;
}

}  // namespace trel
