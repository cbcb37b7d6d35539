#include "render/MatchSvg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "model/PairCode.h"
#include "render/Ellipse.h"
#include "render/XmlText.h"

namespace trel::render {
namespace {

constexpr const char* kReferenceColour = "#1f5fbf";
constexpr const char* kProbeColour = "#d0401b";
constexpr const char* kPairColour = "#2a9d3a";
constexpr double kPixelsWithoutPhoto = 800.0;  // width of a picture without photographs

// Six significant digits, locale-free: far below a pixel at any zoom the picture is used at.
std::string number(double x) {
    x += 0.0;  // -0 as 0
    std::array<char, 32> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                   std::chars_format::general, 6)
                         .ptr;
    return std::string(buffer.data(), end);
}

const double* record(const std::vector<double>& records, std::int32_t index) {
    return records.data() + kRecordSize * static_cast<std::size_t>(index);
}

std::int32_t recordCount(const std::vector<double>& records) {
    return static_cast<std::int32_t>(records.size() / kRecordSize);
}

// Coordinates beyond this, and those that are not finite, are left out of a picture: nothing
// measured on an image lies there, and the frame's sums and scales of them would overflow.
constexpr double kDrawableLimit = 1e15;
// The smallest width or height a panel is scaled from; below it the scale could overflow.
constexpr double kSmallestExtent = 1e-9;

bool drawable(double x) {
    return std::abs(x) <= kDrawableLimit;
}

bool drawableRecord(const double* r) {
    return std::all_of(r, r + 8, drawable);
}

struct Bounds {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;

    void add(double x, double y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    void add(const std::vector<double>& records) {
        for (std::int32_t i = 0; i < recordCount(records); ++i) {
            const double* r = record(records, i);
            if (!drawableRecord(r)) continue;
            for (std::size_t k = 0; k < 8; k += 2) add(r[k], r[k + 1]);
        }
    }
    void add(const Photo& photo) {
        if (!photo.present()) return;
        add(0, 0);
        add(photo.width, photo.height);
    }
    bool empty() const { return !(minX <= maxX); }
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    void pad(double by) { minX -= by, minY -= by, maxX += by, maxY += by; }
};

// How a print's own coordinates land in the picture: offset + scale * coordinate.
struct Placement {
    double scale = 1, dx = 0, dy = 0;

    double x(double px) const { return dx + scale * px; }
    double y(double py) const { return dy + scale * py; }
    bool identity() const { return scale == 1 && dx == 0 && dy == 0; }
};

// Sizes in the picture's units.
struct Style {
    double stroke;  // outlines and pair lines
    double mark;    // half the size of an anchor's cross
    double label;   // font size of the element numbers
};

// The labels' offset from an element's centre, as a multiple of its size and of the font:
// up and to the right, or (for the second print of the aligned layout, which sits on the
// first) down and to the left.
enum class LabelSide { UpperRight, LowerLeft };

// Anchor records 0..2 and element records of a print in the write-back layout, with the
// indices (anchors counted) that found a partner.
struct DrawnPrint {
    const std::vector<double>& records;
    std::set<std::int32_t> paired;
    const char* colour;
    const char* id;
    Placement placement;
    const Photo& photo;
    LabelSide labelSide;
};

void drawLabel(std::ostream& svg, std::int32_t index, double x, double y, double reach, double font,
               LabelSide side) {
    const double offset = reach + 0.15 * font;
    const bool upper = side == LabelSide::UpperRight;
    svg << "<text class=\"label\" data-index=\"" << index << "\" x=\""
        << number(upper ? x + 0.7 * offset : x - 0.7 * offset) << "\" y=\""
        << number(upper ? y - 0.7 * offset : y + 0.7 * offset + 0.8 * font) << "\""
        << (upper ? "" : " text-anchor=\"end\"") << '>' << index << "</text>\n";
}

// The print's group: its photograph, its ellipses, its anchors' crosses and every label, in
// the print's own coordinates under the group's transform.
void drawPrint(std::ostream& svg, const DrawnPrint& print, const Style& style) {
    const Placement& p = print.placement;
    // Sizes are given in the picture's units; inside the group they shrink by its scale.
    const double stroke = style.stroke / p.scale, mark = style.mark / p.scale;
    const double font = style.label / p.scale;
    svg << "<g id=\"" << print.id << "\"";
    if (!p.identity()) {
        svg << " transform=\"translate(" << number(p.dx) << ' ' << number(p.dy) << ") scale("
            << number(p.scale) << ")\"";
    }
    svg << ">\n";
    if (print.photo.present()) {
        svg << "<image href=\"" << xmlEscaped(print.photo.href) << "\" x=\"0\" y=\"0\" width=\""
            << number(print.photo.width) << "\" height=\"" << number(print.photo.height)
            << "\" preserveAspectRatio=\"none\"/>\n";
    }

    svg << "<g class=\"elements\" stroke=\"" << print.colour << "\" fill=\"" << print.colour
        << "\" fill-opacity=\"0\" stroke-width=\"" << number(stroke) << "\">\n";
    std::ostringstream labels;
    const std::int32_t count = recordCount(print.records);
    for (std::int32_t i = kAnchorCount; i < count; ++i) {
        const double* r = record(print.records, i);
        if (!drawableRecord(r)) continue;
        const Ellipse e = ellipseFromAxes(r);
        svg << "<ellipse data-index=\"" << i << "\" cx=\"" << number(e.cx) << "\" cy=\""
            << number(e.cy) << "\" rx=\"" << number(e.rx) << "\" ry=\"" << number(e.ry)
            << "\" transform=\"rotate(" << number(e.degrees) << ' ' << number(e.cx) << ' '
            << number(e.cy) << ")\"";
        if (print.paired.count(i) != 0) svg << " fill-opacity=\"0.18\"";
        svg << "/>\n";
        drawLabel(labels, i, e.cx, e.cy, e.rx, font, print.labelSide);
    }
    svg << "</g>\n";

    svg << "<g class=\"anchors\" stroke=\"" << print.colour << "\" stroke-width=\""
        << number(1.5 * stroke) << "\" fill=\"none\">\n";
    for (std::int32_t i = 0; i < kAnchorCount && i < count; ++i) {
        const double* r = record(print.records, i);
        if (!drawable(r[0]) || !drawable(r[1])) continue;
        svg << "<path data-index=\"" << i << "\" d=\"M" << number(r[0] - mark) << ' '
            << number(r[1] - mark) << 'L' << number(r[0] + mark) << ' ' << number(r[1] + mark)
            << 'M' << number(r[0] - mark) << ' ' << number(r[1] + mark) << 'L'
            << number(r[0] + mark) << ' ' << number(r[1] - mark) << "\"/>\n";
        drawLabel(labels, i, r[0], r[1], mark, font, print.labelSide);
    }
    svg << "</g>\n";

    // The numbers in the print's colour on a pale halo, readable on a photograph and on white.
    svg << "<g class=\"labels\" font-size=\"" << number(font) << "\" fill=\"" << print.colour
        << "\" stroke=\"white\" stroke-width=\"" << number(0.25 * font)
        << "\" stroke-linejoin=\"round\" paint-order=\"stroke\">\n"
        << labels.str() << "</g>\n</g>\n";
}

void drawPairs(std::ostream& svg, const Comparison& match, const std::vector<double>& probe,
               const Placement& probePlace, const Placement& referencePlace, double stroke) {
    // Slightly see-through, so that the elements under a crossing line still show.
    svg << "<g id=\"pairs\" stroke=\"" << kPairColour
        << "\" stroke-opacity=\"0.85\" stroke-width=\"" << number(stroke) << "\">\n";
    for (const MatchPair& pair : match.pairs) {
        if (pair.probeIndex < 0 || pair.probeIndex >= recordCount(probe) || pair.refIndex < 0 ||
            pair.refIndex >= std::min(recordCount(match.reference), kPairCodeBase)) {
            continue;  // a pair that names no element: nothing to join
        }
        const std::int32_t code = encodePairCode(pair.probeIndex, pair.refIndex);
        const double* pe = record(probe, pair.probeIndex);
        const double* re = record(match.reference, pair.refIndex);
        if (!drawableRecord(pe) || !drawableRecord(re)) continue;  // left out, as its elements
        svg << "<line data-code=\"" << code << "\" x1=\""
            << number(probePlace.x((pe[0] + pe[2]) / 2)) << "\" y1=\""
            << number(probePlace.y((pe[1] + pe[3]) / 2)) << "\" x2=\""
            << number(referencePlace.x((re[0] + re[2]) / 2)) << "\" y2=\""
            << number(referencePlace.y((re[1] + re[3]) / 2)) << "\"/>\n";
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

struct PairedSets {
    std::set<std::int32_t> reference, probe;
};

PairedSets pairedSets(const Comparison& match) {
    PairedSets sets;
    for (const MatchPair& pair : match.pairs) {
        sets.probe.insert(pair.probeIndex);
        sets.reference.insert(pair.refIndex);
    }
    return sets;
}

// The picture's frame around a drawing that spans `drawing`, with its caption below, and the
// caption itself at the end. Opens the document; the caller draws in between.
class Canvas {
public:
    Canvas(const Bounds& drawing, double margin, const PictureOptions& options, bool photographs,
           std::string scoreLine, std::string legend)
        : title_(options.title),
          scoreLine_(std::move(scoreLine)),
          legend_(std::move(legend)),
          caption_(options.caption) {
        extent_ = std::max({drawing.width(), drawing.height(), kSmallestExtent});
        x0_ = drawing.minX - margin;
        y0_ = drawing.minY - margin;
        width_ = drawing.width() + 2 * margin;
        captionX_ = drawing.minX;
        captionY_ = drawing.maxY + margin;
        // A sans-serif character is about 0.6 em wide on average: the longest caption line fits
        // the picture's width, and no line is larger than a fortieth of the drawing.
        const std::size_t longest =
            std::max({title_.size(), scoreLine_.size(), legend_.size(), std::size_t{1}});
        font_ =
            std::min(extent_ / 40, (width_ - 2 * margin) / (0.6 * static_cast<double>(longest)));
        height_ = drawing.height() + 2 * margin + (caption_ ? 4.6 * font_ : 0);
        pixels_ = options.width > 0 ? options.width : photographs ? width_ : kPixelsWithoutPhoto;
    }

    double extent() const { return extent_; }

    void open(std::ostream& svg) const {
        svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(pixels_)
            << "\" height=\"" << number(pixels_ * height_ / width_) << "\" viewBox=\""
            << number(x0_) << ' ' << number(y0_) << ' ' << number(width_) << ' ' << number(height_)
            << "\" font-family=\"sans-serif\" font-size=\"" << number(font_) << "\">\n"
            << "<rect x=\"" << number(x0_) << "\" y=\"" << number(y0_) << "\" width=\""
            << number(width_) << "\" height=\"" << number(height_) << "\" fill=\"white\"/>\n";
    }

    // `legend` is legend_ marked up.
    void close(std::ostream& svg, const std::string& legendMarkup) const {
        if (!caption_) {
            svg << "</svg>\n";
            return;
        }
        const double y = captionY_ + 1.2 * font_;
        const std::string x = number(captionX_);
        svg << "<text id=\"title\" x=\"" << x << "\" y=\"" << number(y) << "\">"
            << xmlEscaped(title_) << "</text>\n"
            << "<text id=\"caption\" x=\"" << x << "\" y=\"" << number(y + 1.4 * font_) << "\">"
            << scoreLine_ << "</text>\n"
            << "<text id=\"legend\" x=\"" << x << "\" y=\"" << number(y + 2.8 * font_) << "\">"
            << legendMarkup << "</text>\n"
            << "</svg>\n";
    }

private:
    std::string title_, scoreLine_, legend_;
    bool caption_;
    double extent_, x0_, y0_, width_, height_, font_, pixels_, captionX_, captionY_;
};

std::string scoreLine(const Comparison& match) {
    return "score " + scoreText(match.score) + ", " + std::to_string(match.pairs.size()) +
           " pairs (anchors included); numbers as in the pair codes";
}

std::string coloured(const char* colour, std::string_view text) {
    return std::string("<tspan fill=\"") + colour + "\">" + std::string(text) + "</tspan>";
}

// Element records as the write-back lays them out (anchors as records 0 to 2, their point in
// the first two doubles), for a print as measured.
std::vector<double> measuredRecords(PrintView print) {
    std::vector<double> out(writeBackSize(print.count), 0.0);
    for (int i = 0; i < kAnchorCount; ++i) {
        for (int k = 0; k < 4; ++k) {
            out[static_cast<std::size_t>(kRecordSize * i + k)] = print.anchors[2 * i + k % 2];
        }
    }
    std::copy(print.records, print.records + kRecordSize * static_cast<std::size_t>(print.count),
              out.begin() + kRecordSize * kAnchorCount);
    return out;
}

}  // namespace

std::string matchSvg(const Comparison& match, const PictureOptions& options) {
    Bounds bounds;
    bounds.add(match.reference);
    bounds.add(match.probe);
    bounds.add(options.referencePhoto);
    if (bounds.empty()) bounds = {0, 0, 1, 1};
    const double extent = std::max({bounds.width(), bounds.height(), kSmallestExtent});
    const bool photo = options.referencePhoto.present();
    const Style style{extent / 500, extent / 60, extent / 55};
    // Room for the numbers of the outermost elements, which stand beside them.
    const Canvas canvas(bounds, 2.5 * style.label, options, photo, scoreLine(match),
                        "reference, probe aligned, pairs");

    const PairedSets paired = pairedSets(match);
    const Photo none;
    std::ostringstream svg;
    canvas.open(svg);
    drawPrint(svg,
              {match.reference,
               paired.reference,
               kReferenceColour,
               "reference",
               {},
               options.referencePhoto,
               LabelSide::UpperRight},
              style);
    drawPrint(svg,
              {match.probe, paired.probe, kProbeColour, "probe", {}, none, LabelSide::LowerLeft},
              style);
    drawPairs(svg, match, match.probe, {}, {}, style.stroke);
    canvas.close(svg, coloured(kReferenceColour, "reference") + ", " +
                          coloured(kProbeColour, "probe aligned") + ", " +
                          coloured(kPairColour, "pairs"));
    return svg.str();
}

std::string sideBySideSvg(const Comparison& match, PrintView probe, const PictureOptions& options) {
    const std::vector<double> measured = measuredRecords(probe);
    // Each panel spans its photograph, or its print with some room around it.
    auto panel = [](const std::vector<double>& records, const Photo& photo) {
        Bounds b;
        b.add(records);
        if (photo.present()) {
            b.add(photo);
        } else if (!b.empty()) {
            b.pad(0.05 * std::max({b.width(), b.height(), kSmallestExtent}));
        }
        if (b.empty() || !(b.height() >= kSmallestExtent) || !(b.width() >= kSmallestExtent)) {
            b = {0, 0, 1, 1};
        }
        return b;
    };
    const Bounds left = panel(measured, options.probePhoto);
    const Bounds right = panel(match.reference, options.referencePhoto);

    // Both panels scaled to the taller one's height, a narrow gap between them.
    const double height = std::max(left.height(), right.height());
    const double gap = 0.04 * height;
    const Placement probePlace{height / left.height(), -height / left.height() * left.minX,
                               -height / left.height() * left.minY};
    const double rightScale = height / right.height();
    const Placement referencePlace{rightScale,
                                   probePlace.scale * left.width() + gap - rightScale * right.minX,
                                   -rightScale * right.minY};
    Bounds picture;
    picture.add(0, 0);
    picture.add(probePlace.scale * left.width() + gap + rightScale * right.width(), height);

    const bool photos = options.probePhoto.present() || options.referencePhoto.present();
    const Style style{height / 400, height / 60, height / 45};
    const Canvas canvas(picture, 2.5 * style.label, options, photos, scoreLine(match),
                        "probe (left), reference (right), pairs");

    const PairedSets paired = pairedSets(match);
    std::ostringstream svg;
    canvas.open(svg);
    // Thin frames, so that panels without a photograph still read as two pictures.
    for (const auto& [place, bounds] :
         {std::pair{probePlace, left}, std::pair{referencePlace, right}}) {
        svg << "<rect class=\"panel\" x=\"" << number(place.x(bounds.minX)) << "\" y=\""
            << number(place.y(bounds.minY)) << "\" width=\"" << number(place.scale * bounds.width())
            << "\" height=\"" << number(place.scale * bounds.height())
            << "\" fill=\"none\" stroke=\"#999\""
            << " stroke-width=\"" << number(style.stroke / 2) << "\"/>\n";
    }
    drawPrint(svg,
              {measured, paired.probe, kProbeColour, "probe", probePlace, options.probePhoto,
               LabelSide::UpperRight},
              style);
    drawPrint(svg,
              {match.reference, paired.reference, kReferenceColour, "reference", referencePlace,
               options.referencePhoto, LabelSide::UpperRight},
              style);
    drawPairs(svg, match, measured, probePlace, referencePlace, style.stroke);
    canvas.close(svg, coloured(kProbeColour, "probe (left)") + ", " +
                          coloured(kReferenceColour, "reference (right)") + ", " +
                          coloured(kPairColour, "pairs"));
    return svg.str();
}

}  // namespace trel::render
