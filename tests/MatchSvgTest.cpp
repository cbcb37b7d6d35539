// Pictures of a match: ellipses from axes, and SVG that any XML parser reads, with one ellipse
// per element and one line per pair.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "render/Ellipse.h"
#include "render/MatchSvg.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Prints.h"

namespace trel {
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

// An XML document and XPath over the SVG namespace.
class SvgDocument {
public:
    explicit SvgDocument(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "match.svg", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               xmlFreeDoc) {}

    bool wellFormed() const { return doc_ != nullptr; }

    int count(const char* path) const {
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
            xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
        xmlXPathRegisterNs(context.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(BAD_CAST path, context.get()), xmlXPathFreeObject);
        if (!result || !result->nodesetval) return 0;
        return result->nodesetval->nodeNr;
    }

    std::string text(const char* path) const {
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
            xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
        xmlXPathRegisterNs(context.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(BAD_CAST path, context.get()), xmlXPathFreeObject);
        if (!result) return {};
        xmlChar* value = xmlXPathCastToString(result.get());
        std::string out(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return out;
    }

private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
};

TEST(MatchSvg, IsWellFormedWithOneEllipsePerElementAndOneLinePerPair) {
    SynthOptions options;
    options.individuals = 3;
    options.probes = 1;
    const SyntheticCatalogue synthetic = synthesize(options);
    const Print& individual = synthetic.individuals[synthetic.truth[0]];
    const Print& probe = synthetic.probes[0];
    const Comparison match = comparePrints(MatchSettings{}, individual.view(), probe.view());
    ASSERT_GT(match.pairs.size(), 10u);  // a true match, so there are lines to count

    const std::string svg = matchSvg(match, "ref <a> & \"probe\"");
    const SvgDocument doc(svg);
    ASSERT_TRUE(doc.wellFormed()) << svg;
    EXPECT_EQ(doc.count("/s:svg"), 1);
    EXPECT_EQ(doc.count("//s:ellipse"), individual.count() + probe.count());
    EXPECT_EQ(doc.count("//s:g[@id='reference']/s:ellipse"), individual.count());
    EXPECT_EQ(doc.count("//s:g[@id='probe']/s:ellipse"), probe.count());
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
        const double ref = std::stod(doc.text(("//s:g[@id='reference']/s:ellipse" + at).c_str()));
        const double prb = std::stod(doc.text(("//s:g[@id='probe']/s:ellipse" + at).c_str()));
        EXPECT_NEAR(prb, ref, 1e-3) << "element " << i;
    }
    EXPECT_NE(doc.text("//s:text[@id='caption']").find("score 0.0000, 8 pairs"), std::string::npos)
        << doc.text("//s:text[@id='caption']");
}

}  // namespace
}  // namespace trel
