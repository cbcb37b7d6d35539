#include "plot/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "render/XmlText.h"

namespace trel::plot {
namespace {

// Margins in SVG units. The top one holds the title (y 22) and the legend (y 44 to 48), the bottom
// one the tick and axis labels. A 640 by 420 chart without notes gets a frame of 544 by 306.
constexpr double kLeft = 72, kRight = 24, kTop = 62, kBottom = 52, kNoteLine = 15;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A tick's label: as short as the value allows ("0.5", "20", "1e+06").
std::string tickLabel(double v) {
    char text[32];
    // Values next to zero print as plain 0. On an axis from 0, ticksOf starts at ceil(-1e-9),
    // which is negative zero, and %g would print "-0".
    std::snprintf(text, sizeof text, "%g", std::abs(v) < 1e-12 ? 0.0 : v);
    return text;
}

std::string points(const std::vector<std::pair<double, double>>& xy) {
    std::string out;
    for (const auto& [x, y] : xy) {
        if (!out.empty()) out += ' ';
        out += number(x) + ',' + number(y);
    }
    return out;
}

// The result is not clamped here; project does that. On a log axis from 1 to 1000 the value 10
// lies at 1/3.
double position(const Axis& axis, double value) {  // 0 at min, 1 at max
    if (axis.scale == Scale::Log) {
        // Written as a negation so that NaN is caught along with zero and negatives, before log10
        // sees them.
        if (!(value > 0)) return 0;
        return (std::log10(value) - std::log10(axis.min)) /
               (std::log10(axis.max) - std::log10(axis.min));
    }
    return (value - axis.min) / (axis.max - axis.min);
}

}  // namespace

// Notes take their room from the frame, not from the picture's size: two notes cut the default
// height of 306 to 276.
Frame frameOf(const Chart& chart) {
    const double bottom = kBottom + kNoteLine * static_cast<double>(chart.notes.size());
    return {kLeft, kTop, chart.width - kLeft - kRight, chart.height - kTop - bottom};
}

double project(const Axis& axis, double value, double from, double length) {
    const double t = position(axis, value);
    // clamp would pass NaN through into the coordinates, so NaN goes to the start of the axis;
    // infinities end at an edge. With from 368 and length -306, a value a quarter of the way up
    // gives 368 - 76.5 = 291.5.
    return from + std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0) * length;
}

std::pair<double, double> toPicture(const Chart& chart, double x, double y) {
    const Frame f = frameOf(chart);
    return {project(chart.x, x, f.left, f.width), project(chart.y, y, f.top + f.height, -f.height)};
}

std::vector<double> ticksOf(const Axis& axis) {
    std::vector<double> ticks;
    if (axis.scale == Scale::Log) {
        // The 1e-9 here and below keeps a power of ten that is itself an end of the axis when
        // log10 comes out slightly off a whole number.
        const int first = static_cast<int>(std::ceil(std::log10(axis.min) - 1e-9));
        const int last = static_cast<int>(std::floor(std::log10(axis.max) + 1e-9));
        const bool few = last - first < 3;
        // Starts one power early because 2 or 5 times the power below min may still be in range.
        // From 0.3 to 20, first is 0, and p = -1 supplies the tick 0.5 ahead of 1, 2, 5, 10 and
        // 20. Ticks below min are dropped by the range test.
        for (int p = first - 1; p <= last; ++p) {
            for (double m : {1.0, 2.0, 5.0}) {
                if (m != 1 && !few) continue;
                const double v = m * std::pow(10.0, p);
                if (v >= axis.min * (1 - 1e-9) && v <= axis.max * (1 + 1e-9)) ticks.push_back(v);
            }
        }
        return ticks;
    }
    // About five ticks: the step a round number near a fifth of the range.
    const double raw = (axis.max - axis.min) / 5;
    // The largest power of ten not above raw, so raw / power lies from 1 up to 10. This needs min
    // < max, or the logarithm has no finite value.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // The last factor that passes wins, so the factors must ascend; the step changes at ratios
    // 1.5, 3.75 and 7.5. For 0 to 100, raw is 20 and power 10, the ratio 2 passes only the first
    // test, and the step is 20.
    for (double m : {2.0, 5.0, 10.0}) {
        if (raw / power >= m * 0.75) step = m * power;
    }
    // Multiples of the step, each computed afresh so that no rounding accumulates.
    for (double k = std::ceil(axis.min / step - 1e-9); k * step <= axis.max + step * 1e-9; ++k) {
        ticks.push_back(k * step);
    }
    return ticks;
}

std::string toSvg(const Chart& chart) {
    const Frame f = frameOf(chart);
    const double frameBottom = f.top + f.height, frameRight = f.left + f.width;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(chart.width)
        << "\" height=\"" << number(chart.height) << "\" viewBox=\"0 0 " << number(chart.width)
        << ' ' << number(chart.height) << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text class=\"title\" x=\"" << number(chart.width / 2)
        << "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" << render::xmlEscaped(chart.title)
        << "</text>\n";

    // Grid and ticks.
    svg << "<g class=\"grid\" stroke=\"#e4e4e4\">\n";
    const std::vector<double> xTicks = ticksOf(chart.x), yTicks = ticksOf(chart.y);
    for (double t : xTicks) {
        const double x = project(chart.x, t, f.left, f.width);
        svg << "<line x1=\"" << number(x) << "\" y1=\"" << number(f.top) << "\" x2=\"" << number(x)
            << "\" y2=\"" << number(frameBottom) << "\"/>\n";
    }
    for (double t : yTicks) {
        const double y = project(chart.y, t, frameBottom, -f.height);
        svg << "<line x1=\"" << number(f.left) << "\" y1=\"" << number(y) << "\" x2=\""
            << number(frameRight) << "\" y2=\"" << number(y) << "\"/>\n";
    }
    svg << "</g>\n<g class=\"axes\">\n<rect x=\"" << number(f.left) << "\" y=\"" << number(f.top)
        << "\" width=\"" << number(f.width) << "\" height=\"" << number(f.height)
        << "\" fill=\"none\" stroke=\"#444\"/>\n";
    for (double t : xTicks) {
        svg << "<text class=\"tick\" x=\"" << number(project(chart.x, t, f.left, f.width))
            << "\" y=\"" << number(frameBottom + 16) << "\" text-anchor=\"middle\">" << tickLabel(t)
            << "</text>\n";
    }
    for (double t : yTicks) {
        svg << "<text class=\"tick\" x=\"" << number(f.left - 6) << "\" y=\""
            << number(project(chart.y, t, frameBottom, -f.height) + 4) << "\" text-anchor=\"end\">"
            << tickLabel(t) << "</text>\n";
    }
    svg << "<text class=\"axis-label\" x=\"" << number(f.left + f.width / 2) << "\" y=\""
        << number(frameBottom + 36) << "\" text-anchor=\"middle\">"
        << render::xmlEscaped(chart.x.label) << "</text>\n";
    const double yMiddle = f.top + f.height / 2;
    svg << "<text class=\"axis-label\" x=\"18\" y=\"" << number(yMiddle)
        << "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " << number(yMiddle) << ")\">"
        << render::xmlEscaped(chart.y.label) << "</text>\n</g>\n";

    // The data, clipped to the frame.
    svg << "<clipPath id=\"frame\"><rect x=\"" << number(f.left) << "\" y=\"" << number(f.top)
        << "\" width=\"" << number(f.width) << "\" height=\"" << number(f.height)
        << "\"/></clipPath>\n<g clip-path=\"url(#frame)\">\n";
    for (const Series& s : chart.series) {
        std::vector<std::pair<double, double>> line;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            line.push_back(toPicture(chart, s.points[i].first, s.points[i].second));
            if (s.steps && i + 1 < s.points.size()) {
                line.push_back(toPicture(chart, s.points[i + 1].first, s.points[i].second));
            }
        }
        if (s.filled && !line.empty()) {
            std::vector<std::pair<double, double>> area = line;
            area.push_back({line.back().first, frameBottom});
            area.push_back({line.front().first, frameBottom});
            svg << "<polygon class=\"area\" points=\"" << points(area) << "\" fill=\""
                << render::xmlEscaped(s.colour) << "\" fill-opacity=\"0.18\" stroke=\"none\"/>\n";
        }
        svg << "<polyline class=\"series\" data-name=\"" << render::xmlEscaped(s.name)
            << "\" points=\"" << points(line) << "\" fill=\"none\" stroke=\""
            << render::xmlEscaped(s.colour)
            << "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n";
    }
    svg << "</g>\n";

    for (const Rule& r : chart.rules) {
        const double x = project(chart.x, r.x, f.left, f.width);
        // The label on the side of the line with more room.
        const bool left = x > f.left + f.width / 2;
        svg << "<g class=\"rule\"><line x1=\"" << number(x) << "\" y1=\"" << number(f.top)
            << "\" x2=\"" << number(x) << "\" y2=\"" << number(frameBottom) << "\" stroke=\""
            << render::xmlEscaped(r.colour) << "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>"
            << "<text x=\"" << number(left ? x - 4 : x + 4) << "\" y=\"" << number(f.top + 14)
            << "\" text-anchor=\"" << (left ? "end" : "start") << "\" fill=\""
            << render::xmlEscaped(r.colour) << "\">" << render::xmlEscaped(r.label)
            << "</text></g>\n";
    }
    // Each label below its dot (above it near the frame's bottom), moved on down past the
    // labels already placed that it would overlap (their width guessed from their length).
    struct Box {
        double left, right, baseline;
    };
    std::vector<Box> placed;
    for (const Marker& m : chart.markers) {
        const auto [x, y] = toPicture(chart, m.x, m.y);
        const double width = 7.0 * static_cast<double>(m.label.size());
        double labelY = y + 18 < frameBottom - 4 ? y + 18 : y - 10;
        for (bool moved = true; moved;) {
            moved = false;
            for (const Box& b : placed) {
                if (x + 6 < b.right && b.left < x + 6 + width &&
                    std::abs(labelY - b.baseline) < 14) {
                    labelY = b.baseline + 15;
                    moved = true;
                }
            }
        }
        placed.push_back({x + 6, x + 6 + width, labelY});
        svg << "<g class=\"marker\"><circle cx=\"" << number(x) << "\" cy=\"" << number(y)
            << "\" r=\"4\" fill=\"" << render::xmlEscaped(m.colour) << "\"/><text x=\""
            << number(x + 6) << "\" y=\"" << number(labelY) << "\">" << render::xmlEscaped(m.label)
            << "</text></g>\n";
    }

    // The legend: one row above the frame.
    svg << "<g class=\"legend\">\n";
    double x = f.left;
    for (const Series& s : chart.series) {
        if (s.name.empty()) continue;
        svg << "<line x1=\"" << number(x) << "\" y1=\"44\" x2=\"" << number(x + 22)
            << "\" y2=\"44\" stroke=\"" << render::xmlEscaped(s.colour) << "\" stroke-width=\"3\"/>"
            << "<text x=\"" << number(x + 28) << "\" y=\"48\">" << render::xmlEscaped(s.name)
            << "</text>\n";
        x += 28 + 7.0 * static_cast<double>(s.name.size()) + 24;
    }
    svg << "</g>\n";
    for (std::size_t i = 0; i < chart.notes.size(); ++i) {
        svg << "<text class=\"note\" x=\"" << number(f.left) << "\" y=\""
            << number(frameBottom + 36 + kNoteLine * static_cast<double>(i + 1))
            << "\" font-size=\"11\" fill=\"#555\">" << render::xmlEscaped(chart.notes[i])
            << "</text>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace trel::plot
