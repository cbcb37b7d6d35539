#include "extract/Region.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace trel::extract {
namespace {

double distanceToSegment(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool parseNumber(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

Region Region::polygon(std::vector<Point2> corners) {
    Region region;
    region.corners_ = std::move(corners);
    return region;
}

Region Region::aroundAnchors(const std::array<Point2, 3>& anchors, double margin) {
    Region region;
    region.corners_.assign(anchors.begin(), anchors.end());
    const double perimeter = std::hypot(anchors[1].x - anchors[0].x, anchors[1].y - anchors[0].y) +
                             std::hypot(anchors[2].x - anchors[1].x, anchors[2].y - anchors[1].y) +
                             std::hypot(anchors[0].x - anchors[2].x, anchors[0].y - anchors[2].y);
    region.reach_ = margin * perimeter / 3;
    return region;
}

bool Region::contains(Point2 p) const {
    if (corners_.empty()) return true;
    bool inside = false;
    const std::size_t n = corners_.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2 a = corners_[i], b = corners_[j];
        // On an edge counts as inside, whatever the rounding of the crossing test.
        if (distanceToSegment(p, a, b) <= reach_) return true;
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

std::optional<std::vector<Point2>> parsePoints(const std::string& text, std::size_t least,
                                               std::string& error) {
    std::vector<Point2> points;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const std::size_t number = points.size() + 1;
        const std::size_t comma = word.find(',');
        Point2 p;
        if (comma == std::string::npos ||
            !parseNumber(std::string_view(word).substr(0, comma), p.x) ||
            !parseNumber(std::string_view(word).substr(comma + 1), p.y)) {
            error = "point " + std::to_string(number) + " is not x,y of two finite numbers";
            return std::nullopt;
        }
        points.push_back(p);
    }
    if (points.size() < least) {
        error = "needs at least " + std::to_string(least) + " points x,y separated by blanks";
        return std::nullopt;
    }
    return points;
}

}  // namespace trel::extract
