// A chart of lines over two axes, drawn as SVG: a frame with ticks and labelled axes (either
// of which may be logarithmic), any number of named series, labelled points, labelled vertical
// lines and a legend. Small on purpose: the two pictures of an evaluation need no more. Data
// outside an axis's range is drawn at its edge, so every point stays inside the frame. Plain
// values and pure functions; safe on any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trel::plot {

enum class Scale { Linear, Log };

struct Axis {
    std::string label;
    Scale scale = Scale::Linear;
    // REQUIRES: min < max, and 0 < min on a log axis.
    double min = 0;
    double max = 1;
};

struct Series {
    std::string name;                               // in the legend; an empty name stays out of it
    std::string colour;                             // an SVG colour, such as "#1f77b4"
    std::vector<std::pair<double, double>> points;  // (x, y) in data units, joined in order
    // Steps: from each point level to the next point's x, then up or down to it, the outline
    // of a histogram whose bins start at the points' x.
    bool steps = false;
    bool filled = false;  // the area down to the x axis lightly filled
};

struct Marker {  // a point of interest: a dot and its label beside it
    double x, y;
    std::string label;
    std::string colour;
};

struct Rule {  // a vertical line across the frame, labelled at its top
    double x;
    std::string label;
    std::string colour;
};

struct Chart {
    std::string title;
    Axis x, y;
    std::vector<Series> series;
    std::vector<Marker> markers;
    std::vector<Rule> rules;
    std::vector<std::string> notes;  // lines of small print under the x axis
    double width = 640;
    double height = 420;
};

// Where the frame (the area inside the axes) lies in the picture, in SVG units.
struct Frame {
    double left, top, width, height;
};

Frame frameOf(const Chart& chart);

// The position of `value` along `axis` when the axis runs from `from` over `length` SVG units
// (length may be negative, as for y, which grows downwards). Values outside the range, and
// values of at most 0 on a log axis, give the nearer end.
double project(const Axis& axis, double value, double from, double length);

// The picture's x and y of a data point.
std::pair<double, double> toPicture(const Chart& chart, double x, double y);

// Round values on the axis for ticks: 1, 2 or 5 times a power of ten apart on a linear axis;
// the powers of ten on a log axis (with their 2 and 5 multiples when there are few).
std::vector<double> ticksOf(const Axis& axis);

// The chart as a standalone SVG document. Text is escaped; coordinates have two decimals.
std::string toSvg(const Chart& chart);

}  // namespace trel::plot
