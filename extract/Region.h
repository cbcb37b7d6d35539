// Where in a photograph spots are kept: inside a polygon, or within a margin of the triangle of
// the three anchors (the part of an animal that the anchors frame, and a little more, since
// markings run past the landmarks). Coordinates are the photograph's pixels, x to the right and
// y down. A plain value; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace trel::extract {

struct Point2 {
    double x = 0, y = 0;
};

class Region {
public:
    // Everything: no anchors and no polygon were given.
    Region() = default;

    // The points inside the simple polygon `corners` (even-odd rule, edge points inside).
    // REQUIRES: at least three corners.
    static Region polygon(std::vector<Point2> corners);

    // The points inside the anchor triangle or within `margin` times its mean side length of it.
    // REQUIRES: margin >= 0.
    static Region aroundAnchors(const std::array<Point2, 3>& anchors, double margin);

    bool contains(Point2 p) const;

private:
    std::vector<Point2> corners_;  // empty: everywhere
    double reach_ = 0;             // how far outside the polygon still counts, in pixels
};

// "x,y x,y x,y": points separated by blanks, each two numbers separated by a comma. Returns
// nothing, with what is wrong in `error`, unless the text holds at least `least` finite points.
std::optional<std::vector<Point2>> parsePoints(const std::string& text, std::size_t least,
                                               std::string& error);

}  // namespace trel::extract
