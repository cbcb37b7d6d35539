#include "render/MatchSvg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "render/Ellipse.h"

namespace trel {
namespace {

constexpr const char* kReferenceColour = "#1f5fbf";
constexpr const char* kProbeColour = "#d0401b";
constexpr const char* kPairColour = "#2a9d3a";
constexpr double kPixels = 800.0;  // width of the picture as shown

// Six significant digits, locale-free: far below a pixel at any zoom the picture is used at.
std::string number(double x) {
    std::array<char, 32> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                   std::chars_format::general, 6)
                         .ptr;
    return std::string(buffer.data(), end);
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

const double* record(const std::vector<double>& records, std::int32_t index) {
    return records.data() + kRecordSize * static_cast<std::size_t>(index);
}

// Returns true iff `records` holds a record at `index`.
bool recordFits(const std::vector<double>& records, std::int32_t index) {
    return index >= 0 && kRecordSize * (static_cast<std::size_t>(index) + 1) <= records.size();
}

bool finiteRecord(const double* r) {
    return std::all_of(r, r + kAxisEndDoubles, [](double x) { return std::isfinite(x); });
}

struct Bounds {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;

    void add(const std::vector<double>& records) {
        for (std::size_t i = 0; i + 1 < records.size(); i += kRecordSize) {
            if (!finiteRecord(&records[i])) continue;
            for (std::size_t k = 0; k < kAxisEndDoubles; k += 2) {
                minX = std::min(minX, records[i + k]);
                maxX = std::max(maxX, records[i + k]);
                minY = std::min(minY, records[i + k + 1]);
                maxY = std::max(maxY, records[i + k + 1]);
            }
        }
    }
    bool empty() const { return !(minX <= maxX); }
};

// Elements 3.. of a written-back print as ellipses; `paired` holds the indices (anchors
// counted) that found a partner.
void drawElements(std::ostream& svg, const std::vector<double>& records,
                  const std::set<std::int32_t>& paired, const char* colour, const char* id) {
    svg << "<g id=\"" << id << "\" stroke=\"" << colour << "\" fill=\"" << colour
        << "\" fill-opacity=\"0\">\n";
    const auto count = static_cast<std::int32_t>(records.size() / kRecordSize);
    for (std::int32_t i = kAnchorCount; i < count; ++i) {
        const double* r = record(records, i);
        if (!finiteRecord(r)) continue;
        const Ellipse e = ellipseFromAxes(r);
        svg << "<ellipse cx=\"" << number(e.cx) << "\" cy=\"" << number(e.cy) << "\" rx=\""
            << number(e.rx) << "\" ry=\"" << number(e.ry) << "\" transform=\"rotate("
            << number(e.degrees) << ' ' << number(e.cx) << ' ' << number(e.cy) << ")\"";
        if (paired.count(i) != 0) svg << " fill-opacity=\"0.18\"";
        svg << "/>\n";
    }
    svg << "</g>\n";
}

void drawAnchors(std::ostream& svg, const std::vector<double>& records, double size,
                 const char* colour) {
    svg << "<g stroke=\"" << colour << "\" fill=\"" << colour << "\">\n";
    for (std::int32_t i = 0; i < kAnchorCount && recordFits(records, i); ++i) {
        const double* r = record(records, i);
        if (!std::isfinite(r[0]) || !std::isfinite(r[1])) continue;
        svg << "<path d=\"M" << number(r[0] - size) << ' ' << number(r[1] - size) << 'L'
            << number(r[0] + size) << ' ' << number(r[1] + size) << 'M' << number(r[0] - size)
            << ' ' << number(r[1] + size) << 'L' << number(r[0] + size) << ' '
            << number(r[1] - size) << "\"/>\n";
        svg << "<text x=\"" << number(r[0] + size) << "\" y=\"" << number(r[1] - size)
            << "\" stroke=\"none\">A" << i << "</text>\n";
    }
    svg << "</g>\n";
}

std::string scoreText(double score) {
    if (std::isnan(score)) return "not a number";
    if (std::isinf(score)) return score > 0 ? "infinite (no pairs)" : "-infinite";
    std::array<char, 32> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), score,
                                   std::chars_format::fixed, 4)
                         .ptr;
    return std::string(buffer.data(), end);
}

}  // namespace

std::string matchSvg(const Comparison& match, std::string_view title) {
    Bounds bounds;
    bounds.add(match.reference);
    bounds.add(match.probe);
    if (bounds.empty()) bounds = {0, 0, 1, 1};
    const double extent = std::max({bounds.maxX - bounds.minX, bounds.maxY - bounds.minY, 1e-9});
    const double margin = 0.05 * extent;
    const double stroke = extent / 500;
    const double x0 = bounds.minX - margin, y0 = bounds.minY - margin;
    const double width = bounds.maxX - bounds.minX + 2 * margin;

    const std::string scoreLine = "score " + scoreText(match.score) + ", " +
                                  std::to_string(match.pairs.size()) + " pairs (anchors included)";
    constexpr std::string_view kLegend = "reference, probe aligned, pairs";
    // A sans-serif character is about 0.6 em wide on average: the longest caption line fits
    // the picture's width, and no line is larger than a fortieth of the drawing.
    const std::size_t longest = std::max({title.size(), scoreLine.size(), kLegend.size()});
    const double font =
        std::min(extent / 40, (width - 2 * margin) / (0.6 * static_cast<double>(longest)));
    const double captionHeight = 4.6 * font;
    const double height = bounds.maxY - bounds.minY + 2 * margin + captionHeight;

    std::set<std::int32_t> pairedReference, pairedProbe;
    for (const MatchPair& pair : match.pairs) {
        pairedProbe.insert(pair.probeIndex);
        pairedReference.insert(pair.refIndex);
    }

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(kPixels) << "\" height=\""
        << number(kPixels * height / width) << "\" viewBox=\"" << number(x0) << ' ' << number(y0)
        << ' ' << number(width) << ' ' << number(height)
        << "\" font-family=\"sans-serif\" font-size=\"" << number(font) << "\" stroke-width=\""
        << number(stroke) << "\">\n"
        << "<rect x=\"" << number(x0) << "\" y=\"" << number(y0) << "\" width=\"" << number(width)
        << "\" height=\"" << number(height) << "\" fill=\"white\"/>\n";

    drawElements(svg, match.reference, pairedReference, kReferenceColour, "reference");
    drawElements(svg, match.probe, pairedProbe, kProbeColour, "probe");

    svg << "<g id=\"pairs\" stroke=\"" << kPairColour << "\">\n";
    for (const MatchPair& pair : match.pairs) {
        if (!recordFits(match.probe, pair.probeIndex) ||
            !recordFits(match.reference, pair.refIndex)) {
            continue;  // a pair that names no element: nothing to join
        }
        const double* pe = record(match.probe, pair.probeIndex);
        const double* re = record(match.reference, pair.refIndex);
        svg << "<line x1=\"" << number((pe[0] + pe[2]) / 2) << "\" y1=\""
            << number((pe[1] + pe[3]) / 2) << "\" x2=\"" << number((re[0] + re[2]) / 2)
            << "\" y2=\"" << number((re[1] + re[3]) / 2) << "\"/>\n";
    }
    svg << "</g>\n";

    drawAnchors(svg, match.reference, extent / 60, kReferenceColour);
    drawAnchors(svg, match.probe, extent / 60, kProbeColour);

    const double captionY = bounds.maxY + margin + 1.2 * font;
    const std::string x = number(x0 + margin);
    svg << "<text id=\"title\" x=\"" << x << "\" y=\"" << number(captionY) << "\">"
        << escaped(title) << "</text>\n"
        << "<text id=\"caption\" x=\"" << x << "\" y=\"" << number(captionY + 1.4 * font) << "\">"
        << scoreLine << "</text>\n"
        << "<text id=\"legend\" x=\"" << x << "\" y=\"" << number(captionY + 2.8 * font)
        << "\"><tspan fill=\"" << kReferenceColour << "\">reference</tspan>, <tspan fill=\""
        << kProbeColour << "\">probe aligned</tspan>, <tspan fill=\"" << kPairColour
        << "\">pairs</tspan></text>\n"
        << "</svg>\n";
    return svg.str();
}

}  // namespace trel
