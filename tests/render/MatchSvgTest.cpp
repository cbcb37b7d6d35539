// Pictures of a match: ellipses from axes, and SVG that any XML parser reads, with one ellipse
// per element and one line per pair.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "match/CompareArrays.h"
#include "model/PairCode.h"
#include "render/Ellipse.h"
#include "render/MatchSvg.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/HostileCases.h"
#include "tests/support/Prints.h"
#include "tests/support/SvgDocument.h"

namespace trel::render {
namespace {

struct EllipseCase {
    std::string name;
    std::array<double, 8> axisEnds;
    Ellipse expected;
};

class EllipseFromAxes : public testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseFromAxes, GivesCentreSemiAxesAndDirection) {
    const EllipseCase& c = GetParam();
    const Ellipse e = ellipseFromAxes(c.axisEnds.data());
    EXPECT_NEAR(e.cx, c.expected.cx, 1e-12);
    EXPECT_NEAR(e.cy, c.expected.cy, 1e-12);
    EXPECT_NEAR(e.rx, c.expected.rx, 1e-12);
    EXPECT_NEAR(e.ry, c.expected.ry, 1e-12);
    EXPECT_NEAR(e.degrees, c.expected.degrees, 1e-9);
}

const double kRoot3 = std::sqrt(3.0);
const double kGolden = (1 + std::sqrt(5.0)) / 2;

INSTANTIATE_TEST_SUITE_P(
    Cases, EllipseFromAxes,
    testing::Values(
        EllipseCase{"AlongX", {0, 0, 10, 0, 5, -2, 5, 2}, {5, 0, 5, 2, 0}},
        // The longer axis gives rx whichever of the two it is.
        EllipseCase{"SecondAxisLonger", {3, -1, 3, 1, 0, 0, 6, 0}, {3, 0, 3, 1, 0}},
        EllipseCase{"Rotated30",
                    {-5 * kRoot3 / 2, -2.5, 5 * kRoot3 / 2, 2.5, 1, -kRoot3, -1, kRoot3},
                    {0, 0, 5, 2, 30}},
        EllipseCase{"Vertical", {0, -4, 0, 4, -1, 0, 1, 0}, {0, 0, 4, 1, 90}},
        // Half axes (1, 0) and (1, 1): the sheared circle, semi-axes the golden ratio and its
        // inverse, the long one at atan2(2, 1) / 2.
        EllipseCase{"Sheared",
                    {-1, 0, 1, 0, -1, -1, 1, 1},
                    {0, 0, kGolden, 1 / kGolden, std::atan2(2.0, 1.0) * 90 / 3.141592653589793}},
        EllipseCase{"Circle", {0, 0, 4, 0, 2, -2, 2, 2}, {2, 0, 2, 2, 0}},
        EllipseCase{"Point", {7, 8, 7, 8, 7, 8, 7, 8}, {7, 8, 0, 0, 0}}),
    test::CaseName{});

using test::SvgDocument;

TEST(MatchSvg, IsWellFormedWithOneEllipsePerElementAndOneLinePerPair) {
    synth::SynthOptions options;
    options.individuals = 3;
    options.probes = 1;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
    const Print& individual = synthetic.individuals[synthetic.truth[0]];
    const Print& probe = synthetic.probes[0];
    const Comparison match = comparePrints(MatchSettings{}, individual.view(), probe.view());
    ASSERT_GT(match.pairs.size(), 10u);  // a true match, so there are lines to count

    const std::string svg = matchSvg(match, "ref <a> & \"probe\"");
    const SvgDocument doc(svg);
    ASSERT_TRUE(doc.wellFormed()) << svg;
    EXPECT_EQ(doc.count("/s:svg"), 1);
    EXPECT_EQ(doc.count("//s:ellipse"), individual.count() + probe.count());
    EXPECT_EQ(doc.count("//s:g[@id='reference']//s:ellipse"), individual.count());
    EXPECT_EQ(doc.count("//s:g[@id='probe']//s:ellipse"), probe.count());
    EXPECT_EQ(doc.count("//s:line"), static_cast<int>(match.pairs.size()));
    EXPECT_EQ(doc.text("//s:text[@id='title']"), "ref <a> & \"probe\"");
    EXPECT_NE(doc.text("//s:text[@id='caption']").find("score "), std::string::npos);
}

TEST(MatchSvg, ProbeIsDrawnWhereTheAlignmentPutItAndTheScoreIsCaptioned) {
    // A probe shifted by (40, 0), anchors included: aligned, it lies on the reference.
    Print reference = test::blankPrint();
    for (int i = 0; i < 5; ++i) {
        test::addEllipse(reference, 20.0 + 15 * i, 30.0 + 9 * i, 8, 3, 0);
    }
    Print probe = reference;
    for (std::size_t i = 0; i < probe.records.size(); i += kRecordSize) {
        for (std::size_t k = 0; k < kAxisEndDoubles; k += 2) probe.records[i + k] += 40;
    }
    for (std::size_t k = 0; k < kAnchorDoubles; k += 2) probe.anchors[k] += 40;
    const Comparison match = comparePrints(MatchSettings{}, reference.view(), probe.view());
    ASSERT_EQ(match.pairs.size(), 8u);

    const SvgDocument doc(matchSvg(match, "shifted"));
    ASSERT_TRUE(doc.wellFormed());
    for (int i = 1; i <= 5; ++i) {
        const std::string at = "[" + std::to_string(i) + "]/@cx";
        const double ref =
            std::stod(doc.text(("(//s:g[@id='reference']//s:ellipse)" + at).c_str()));
        const double prb = std::stod(doc.text(("(//s:g[@id='probe']//s:ellipse)" + at).c_str()));
        EXPECT_NEAR(prb, ref, 1e-3) << "element " << i;
    }
    EXPECT_NE(doc.text("//s:text[@id='caption']").find("score 0.0000, 8 pairs"), std::string::npos)
        << doc.text("//s:text[@id='caption']");
}

struct Point {
    double x, y;
};

// The centre of the element or anchor `index` of a print's group, in the print's coordinates:
// an ellipse's centre, an anchor cross's crossing.
Point drawnCentre(const SvgDocument& doc, const std::string& group, std::int32_t index) {
    const std::string at =
        "//s:g[@id='" + group + "']//*[@data-index='" + std::to_string(index) + "']";
    if (index >= kAnchorCount) {
        return {std::stod(doc.text((at + "/@cx").c_str())),
                std::stod(doc.text((at + "/@cy").c_str()))};
    }
    double x1, y1, x2, y2;
    const std::string d = doc.text((at + "/@d").c_str());
    EXPECT_EQ(std::sscanf(d.c_str(), "M%lf %lfL%lf %lf", &x1, &y1, &x2, &y2), 4) << d;
    return {(x1 + x2) / 2, (y1 + y2) / 2};
}

// A group's "translate(x y) scale(s)" as a map of points; no transform is the identity.
Point placed(const SvgDocument& doc, const std::string& group, Point p) {
    const std::string transform = doc.text(("//s:g[@id='" + group + "']/@transform").c_str());
    double dx = 0, dy = 0, scale = 1;
    if (!transform.empty()) {
        EXPECT_EQ(std::sscanf(transform.c_str(), "translate(%lf %lf) scale(%lf)", &dx, &dy, &scale),
                  3)
            << transform;
    }
    return {dx + scale * p.x, dy + scale * p.y};
}

// The centre of a record in the write-back layout (anchor records hold their point first).
Point recordCentre(const std::vector<double>& records, std::int32_t index) {
    const double* r = records.data() + kRecordSize * static_cast<std::size_t>(index);
    return index < kAnchorCount ? Point{r[0], r[1]} : Point{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
}

// Six significant digits in the SVG: a hundredth on coordinates of up to a thousand.
constexpr double kDrawnTolerance = 0.02;

enum class Layout { Aligned, SideBySide };

class ElementNumbers : public testing::TestWithParam<Layout> {};

// Every element and anchor carries the index the pair codes give it (the file's element k is
// k + 3), drawn where that record is; every pair code's line joins the two elements it names.
TEST_P(ElementNumbers, AreThePairCodesIndices) {
    synth::SynthOptions options;
    options.individuals = 3;
    options.probes = 1;
    options.seed = 11;
    const synth::SyntheticCatalogue synthetic = synth::synthesize(options);
    const Print& individual = synthetic.individuals[synthetic.truth[0]];
    const Print& probe = synthetic.probes[0];
    const Comparison match = comparePrints(MatchSettings{}, individual.view(), probe.view());
    ASSERT_GT(match.pairs.size(), 10u);

    PictureOptions picture;
    picture.title = "numbers";
    const bool sideBySide = GetParam() == Layout::SideBySide;
    const std::string svg =
        sideBySide ? sideBySideSvg(match, probe.view(), picture) : matchSvg(match, picture);
    const SvgDocument doc(svg);
    ASSERT_TRUE(doc.wellFormed()) << svg;

    // Side by side the probe is drawn as measured: its anchors, then its file's elements.
    std::vector<double> measuredProbe(kRecordSize * kAnchorCount, 0.0);
    for (std::size_t i = 0; i < kAnchorCount; ++i) {
        measuredProbe[kRecordSize * i] = probe.anchors[2 * i];
        measuredProbe[kRecordSize * i + 1] = probe.anchors[2 * i + 1];
    }
    measuredProbe.insert(measuredProbe.end(), probe.records.begin(), probe.records.end());
    const std::vector<double>& probeRecords = sideBySide ? measuredProbe : match.probe;

    struct Group {
        std::string id;
        const std::vector<double>& records;
    };
    for (const Group& group : {Group{"probe", probeRecords}, Group{"reference", match.reference}}) {
        const auto count = static_cast<std::int32_t>(group.records.size() / kRecordSize);
        EXPECT_EQ(doc.count(("//s:g[@id='" + group.id + "']//s:text[@class='label']").c_str()),
                  count);
        for (std::int32_t i = 0; i < count; ++i) {
            SCOPED_TRACE(group.id + " index " + std::to_string(i));
            const std::string label = "//s:g[@id='" + group.id +
                                      "']//s:text[@class='label'][@data-index='" +
                                      std::to_string(i) + "']";
            EXPECT_EQ(doc.text(label.c_str()), std::to_string(i));
            const Point drawn = drawnCentre(doc, group.id, i);
            const Point expected = recordCentre(group.records, i);
            EXPECT_NEAR(drawn.x, expected.x, kDrawnTolerance);
            EXPECT_NEAR(drawn.y, expected.y, kDrawnTolerance);
        }
    }

    // The codes as the library's callers get them, from the flat compare of the JNI export.
    std::vector<double> referenceOut = writeBackBuffer(individual.view());
    std::vector<double> probeOut = writeBackBuffer(probe.view());
    std::vector<std::int32_t> codes(static_cast<std::size_t>(probe.count()) + kAnchorCount, -1);
    const CompareResult flat = compareArrays(
        MatchSettings{}, {individual.anchors.data(), individual.count(), referenceOut.data()},
        {probe.anchors.data(), probe.count(), probeOut.data()}, codes.data(),
        static_cast<std::int32_t>(codes.size()));
    codes.resize(static_cast<std::size_t>(flat.pairCount));
    ASSERT_EQ(codes.size(), match.pairs.size());

    EXPECT_EQ(doc.count("//s:line"), static_cast<int>(codes.size()));
    for (const std::int32_t code : codes) {
        SCOPED_TRACE("pair code " + std::to_string(code));
        const PairIndices pair = decodePairCode(code);
        const std::string line = "//s:line[@data-code='" + std::to_string(code) + "']";
        ASSERT_EQ(doc.count(line.c_str()), 1);
        const Point from = placed(doc, "probe", drawnCentre(doc, "probe", pair.probeIndex));
        const Point to = placed(doc, "reference", drawnCentre(doc, "reference", pair.refIndex));
        EXPECT_NEAR(std::stod(doc.text((line + "/@x1").c_str())), from.x, kDrawnTolerance);
        EXPECT_NEAR(std::stod(doc.text((line + "/@y1").c_str())), from.y, kDrawnTolerance);
        EXPECT_NEAR(std::stod(doc.text((line + "/@x2").c_str())), to.x, kDrawnTolerance);
        EXPECT_NEAR(std::stod(doc.text((line + "/@y2").c_str())), to.y, kDrawnTolerance);
    }
    if (sideBySide) {
        // The reference's panel lies to the right of the whole probe's.
        EXPECT_GT(placed(doc, "reference", recordCentre(match.reference, 0)).x,
                  placed(doc, "probe", recordCentre(probeRecords, 0)).x);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ElementNumbers,
                         testing::Values(Layout::Aligned, Layout::SideBySide),
                         [](const testing::TestParamInfo<Layout>& param) {
                             return param.param == Layout::Aligned ? "Aligned" : "SideBySide";
                         });

// Every hostile compare, and the issue's anchors whose perimeter overflows, drawn in both
// layouts: the picture stays well-formed and no number in it is infinite or not a number (the
// caption may say "infinite" in words).
TEST(MatchSvg, HostileValuesNeverPutInfinityOrNaNIntoThePicture) {
    std::vector<test::HostileCase> cases = test::hostileCases();
    test::HostileCase overflow = test::baseCase("OverflowingAnchorsOfBothPrints");
    overflow.reference.anchors = {0, 0, 1.5e308, 0, 0, 1.5e308};
    overflow.probe.anchors = overflow.reference.anchors;
    cases.push_back(overflow);
    test::HostileCase huge = test::baseCase("HugeCoordinates");
    test::scale(huge.reference, 1e200);
    cases.push_back(huge);
    const std::regex nonFinite(R"((^|[^a-z])(inf|nan)([^a-z]|$))", std::regex::icase);
    for (const test::HostileCase& c : cases) {
        const PrintView reference{c.reference.anchors.data(), c.reference.count(),
                                  c.reference.records.data()};
        const PrintView probe{c.probe.anchors.data(), c.probe.count(), c.probe.records.data()};
        const Comparison match = comparePrints(c.settings, reference, probe);
        for (const bool sideBySide : {false, true}) {
            PictureOptions picture;
            picture.title = c.name;
            const std::string svg =
                sideBySide ? sideBySideSvg(match, probe, picture) : matchSvg(match, picture);
            const SvgDocument doc(svg);
            EXPECT_TRUE(doc.wellFormed()) << c.name;
            // Every attribute value, which is where the numbers are.
            const std::regex attribute(R"re(="([^"]*)")re");
            for (std::sregex_iterator it(svg.begin(), svg.end(), attribute), end; it != end; ++it) {
                const std::string value = (*it)[1].str();
                EXPECT_FALSE(std::regex_search(value, nonFinite))
                    << c.name << (sideBySide ? " side by side: " : " aligned: ") << value;
            }
        }
    }
}

}  // namespace
}  // namespace trel::render
