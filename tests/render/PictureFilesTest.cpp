// Pictures as files: synthetic photographs (blotches where the elements are, the same pixels for
// the same seed), PNG pictures of a match (their size, ellipses on their photographs, tints where
// pairs are), and the render and synth commands that write them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/PrintFile.h"
#include "match/ComparePrints.h"
#include "render/MatchSvg.h"
#include "render/Photograph.h"
#include "render/PngPicture.h"
#include "synth/SyntheticPhoto.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace trel::render {
namespace {

namespace fs = std::filesystem;

struct Point {
    double x, y;
};

// How a group's coordinates land in the picture: offset + scale * coordinate.
struct Placement {
    double dx = 0, dy = 0, scale = 1;
};

struct Rgb {
    int r, g, b;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// A PNG file's pixels, read with cairo.
class PngFile {
public:
    explicit PngFile(const std::string& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {}

    bool readable() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }

    // REQUIRES: readable(); the point inside the image.
    Rgb at(double x, double y) const {
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        EXPECT_TRUE(px >= 0 && py >= 0 && px < width() && py < height()) << px << ", " << py;
        const unsigned char* row =
            cairo_image_surface_get_data(surface_.get()) +
            static_cast<std::ptrdiff_t>(py) * cairo_image_surface_get_stride(surface_.get());
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * px, sizeof pixel);
        return {static_cast<int>(pixel >> 16 & 255), static_cast<int>(pixel >> 8 & 255),
                static_cast<int>(pixel & 255)};
    }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Four large elements (40 by 20 pixels) inside a 400 by 300 photograph, and the same print seen
// again 30 pixels to the right and 10 down, with one element of its own.
struct PhotoPair {
    Print reference = test::blankPrint(), probe = test::blankPrint();
    static constexpr int kWidth = 400, kHeight = 300;
    // Far from every element and anchor of either print.
    static constexpr double kEmptyX = 250, kEmptyY = 200;

    PhotoPair() {
        reference.anchors = {40, 40, 360, 50, 200, 270};
        test::addEllipse(reference, 100, 100, 40, 20, 0);
        test::addEllipse(reference, 220, 110, 40, 20, 30);
        test::addEllipse(reference, 300, 180, 40, 20, 60);
        test::addEllipse(reference, 150, 220, 40, 20, 90);
        probe = reference;
        for (std::size_t k = 0; k < kAnchorDoubles; k += 2) {
            probe.anchors[k] += 30, probe.anchors[k + 1] += 10;
        }
        for (std::size_t i = 0; i < probe.records.size(); i += kRecordSize) {
            for (std::size_t k = 0; k < kAxisEndDoubles; k += 2) probe.records[i + k] += 30;
            for (std::size_t k = 1; k < kAxisEndDoubles; k += 2) probe.records[i + k] += 10;
        }
        test::addEllipse(probe, 330, 260, 30, 30, 0);  // unpaired: nothing of the reference is near
    }
};

class PictureFiles : public testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch_ / name; }
    const fs::path& dir() const { return scratch_.path(); }

    const test::ScratchFolder scratch_;
};

Point centreOf(const Print& print, std::size_t element) {
    const double* r = &print.records[kRecordSize * element];
    return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
}

TEST(SyntheticPhoto, FrameMovesThePrintInsideByWholePixels) {
    Print data = test::blankPrint();
    data.anchors = {-40.5, 10, 300, -7.25, 100, 200};
    test::addEllipse(data, 50, 60, 20, 10, 0, 0.37);
    const Print print = data;
    const synth::PhotoFrame frame = synth::photoFrame(print, 24);
    EXPECT_EQ(frame.shiftX, 65);  // -40.5 + 65 = 24.5, the first whole shift past the margin
    EXPECT_EQ(frame.shiftY, 32);
    EXPECT_EQ(frame.width, 300 + 65 + 24);
    EXPECT_EQ(frame.height, 200 + 32 + 24);

    const Print moved = synth::shifted(print, frame.shiftX, frame.shiftY);
    EXPECT_EQ(moved.anchors[0], 24.5);
    EXPECT_EQ(moved.anchors[3], 24.75);
    EXPECT_EQ(moved.records[0], print.records[0] + 65);
    EXPECT_EQ(moved.records[8], 0.37) << "values are not coordinates";

    const synth::PhotoFrame inside = synth::photoFrame(moved, 24);
    EXPECT_EQ(inside.shiftX, 0);
    EXPECT_EQ(inside.shiftY, 0);
}

TEST_F(PictureFiles, SyntheticPhotoHasBlotchesAtTheElementsAndTheSamePixelsForTheSameSeed) {
    const PhotoPair pair;
    const std::string file = path("photo.png");
    ASSERT_FALSE(
        synth::writeSyntheticPhoto(file, pair.reference, PhotoPair::kWidth, PhotoPair::kHeight, 5));
    const PngFile png(file);
    ASSERT_TRUE(png.readable());
    EXPECT_EQ(png.width(), PhotoPair::kWidth);
    EXPECT_EQ(png.height(), PhotoPair::kHeight);
    for (std::size_t e = 0; e < 4; ++e) {
        const Point c = centreOf(pair.reference, e);
        EXPECT_LT(png.at(c.x, c.y).luma(), 90) << "element " << e;
    }
    for (std::size_t a = 0; a < 3; ++a) {
        const double x = pair.reference.anchors[2 * a], y = pair.reference.anchors[2 * a + 1];
        EXPECT_LT(png.at(x, y).luma(), 90) << "the dot of anchor " << a;
        EXPECT_GT(png.at(x + 5, y).luma(), 200) << "the ring of anchor " << a;
    }
    EXPECT_GT(png.at(PhotoPair::kEmptyX, PhotoPair::kEmptyY).luma(), 120) << "the background";

    const std::string again = path("again.png"), other = path("other.png");
    ASSERT_FALSE(synth::writeSyntheticPhoto(again, pair.reference, PhotoPair::kWidth,
                                            PhotoPair::kHeight, 5));
    ASSERT_FALSE(synth::writeSyntheticPhoto(other, pair.reference, PhotoPair::kWidth,
                                            PhotoPair::kHeight, 6));
    EXPECT_EQ(fileBytes(again), fileBytes(file));
    EXPECT_NE(fileBytes(other), fileBytes(file));
}

TEST_F(PictureFiles, UnwritablePhotoGivesOneLine) {
    const std::string file = path("no-such-folder/photo.png");
    const std::optional<std::string> error =
        synth::writeSyntheticPhoto(file, PhotoPair().reference, 50, 50, 1);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->empty());
    EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
}

// Where a point of a print lands in the PNG: through its group's placement, then the SVG's
// viewBox to pixels.
struct PictureMap {
    double viewX, viewY, scale;
    Placement probe, reference;
};

// Reads the viewBox and the SVG width of a picture and the two groups' transforms.
PictureMap pictureMap(const std::string& svg) {
    PictureMap map{};
    double viewWidth = 0, width = 0, ignored = 0;
    const std::size_t view = svg.find("viewBox=\"");
    EXPECT_EQ(std::sscanf(svg.c_str() + svg.find("width=\"") + 7, "%lf", &width), 1);
    EXPECT_EQ(std::sscanf(svg.c_str() + view + 9, "%lf %lf %lf %lf", &map.viewX, &map.viewY,
                          &viewWidth, &ignored),
              4);
    map.scale = width / viewWidth;
    auto group = [&svg](const std::string& id) {
        Placement p;
        const std::size_t at = svg.find("<g id=\"" + id + "\" transform=\"");
        if (at != std::string::npos) {
            EXPECT_EQ(std::sscanf(svg.c_str() + at + id.size() + 20,
                                  "translate(%lf %lf) scale(%lf)", &p.dx, &p.dy, &p.scale),
                      3);
        }
        return p;
    };
    map.probe = group("probe");
    map.reference = group("reference");
    return map;
}

Point pixelOf(const PictureMap& map, const Placement& place, Point p) {
    return {(place.dx + place.scale * p.x - map.viewX) * map.scale,
            (place.dy + place.scale * p.y - map.viewY) * map.scale};
}

TEST_F(PictureFiles, SideBySidePngShowsBothPhotographsUnderTheirEllipses) {
    const PhotoPair pair;
    const std::string referencePhoto = path("reference.png"), probePhoto = path("probe.png");
    ASSERT_FALSE(synth::writeSyntheticPhoto(referencePhoto, pair.reference, PhotoPair::kWidth,
                                            PhotoPair::kHeight, 1));
    ASSERT_FALSE(synth::writeSyntheticPhoto(probePhoto, pair.probe, PhotoPair::kWidth,
                                            PhotoPair::kHeight, 2));
    const Comparison match =
        comparePrints(MatchSettings{}, pair.reference.view(), pair.probe.view());
    ASSERT_EQ(match.pairs.size(), 7u);  // three anchors and four elements

    PictureOptions options;
    options.title = "side by side";
    options.referencePhoto = *embeddedPhotograph(referencePhoto).photo;
    options.probePhoto = *embeddedPhotograph(probePhoto).photo;
    EXPECT_EQ(options.referencePhoto.width, PhotoPair::kWidth);
    EXPECT_EQ(options.referencePhoto.height, PhotoPair::kHeight);
    const std::string svg = sideBySideSvg(match, pair.probe.view(), options);
    const std::string file = path("match.png");
    ASSERT_FALSE(writeSvgAsPng(svg, file));

    const PngFile png(file);
    ASSERT_TRUE(png.readable());
    const PictureMap map = pictureMap(svg);
    // Both photographs at their own pixels: two 400-pixel panels, a gap of 4 % of their height,
    // margins of 2.5 label heights (a 45th of it); the caption.
    EXPECT_EQ(map.scale, 1.0);
    EXPECT_EQ(png.width(), static_cast<int>(std::ceil(800 + 0.04 * 300 + 2 * 2.5 * 300 / 45)));
    EXPECT_GT(png.height(), PhotoPair::kHeight);
    for (std::size_t e = 0; e < 5; ++e) {
        const Point p = pixelOf(map, map.probe, centreOf(pair.probe, e));
        EXPECT_LT(png.at(p.x, p.y).luma(), 90) << "probe element " << e;
    }
    for (std::size_t e = 0; e < 4; ++e) {
        const Point p = pixelOf(map, map.reference, centreOf(pair.reference, e));
        EXPECT_LT(png.at(p.x, p.y).luma(), 90) << "reference element " << e;
    }
    for (const Placement& place : {map.probe, map.reference}) {
        const Point p = pixelOf(map, place, {PhotoPair::kEmptyX, PhotoPair::kEmptyY});
        EXPECT_GT(png.at(p.x, p.y).luma(), 120) << "a photograph's background";
    }
}

TEST_F(PictureFiles, PngWithoutPhotographsTintsPairedEllipsesOnly) {
    const PhotoPair pair;
    const Comparison match =
        comparePrints(MatchSettings{}, pair.reference.view(), pair.probe.view());
    const std::string svg = sideBySideSvg(match, pair.probe.view(), {});
    const std::string file = path("plain.png");
    ASSERT_FALSE(writeSvgAsPng(svg, file));
    const PngFile png(file);
    ASSERT_TRUE(png.readable());
    EXPECT_EQ(png.width(), 800);
    const PictureMap map = pictureMap(svg);
    // Just above each centre, off the pair line that starts there.
    auto nearCentre = [&map](const Placement& place, Point c) {
        const Point p = pixelOf(map, place, c);
        return Point{p.x, p.y - 4};
    };
    for (std::size_t e = 0; e < 4; ++e) {
        const Point p = nearCentre(map.probe, centreOf(pair.probe, e));
        const Rgb probe = png.at(p.x, p.y);
        EXPECT_GT(probe.r - probe.b, 20) << "paired probe element " << e << ": red tint";
        const Point q = nearCentre(map.reference, centreOf(pair.reference, e));
        const Rgb reference = png.at(q.x, q.y);
        EXPECT_GT(reference.b - reference.r, 20) << "paired reference element " << e;
    }
    const Point unpaired = nearCentre(map.probe, centreOf(pair.probe, 4));
    const Rgb inside = png.at(unpaired.x, unpaired.y);
    EXPECT_GT(std::min({inside.r, inside.g, inside.b}), 245) << "an unpaired element is open";
    // Its outline, 15 units right of its centre, is red: somewhere on the row across it.
    const Point centre = pixelOf(map, map.probe, centreOf(pair.probe, 4));
    const Point rim = pixelOf(map, map.probe, {centreOf(pair.probe, 4).x + 15, 260});
    int reddest = 0;
    for (double x = centre.x + 1; x < rim.x + 3; ++x) {
        const Rgb pixel = png.at(x, centre.y);
        reddest = std::max(reddest, pixel.r - pixel.b);
    }
    EXPECT_GT(reddest, 60) << "its outline is red";
}

TEST_F(PictureFiles, SvgThatIsNotSvgGivesOneLine) {
    const std::string file = path("bad.png");
    const std::optional<std::string> error = writeSvgAsPng("<svg", file);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("librsvg cannot draw it: ", 0), 0u) << *error;
    EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
    EXPECT_FALSE(fs::exists(file));
}

TEST(RelativeUrl, IsRelativeToTheFolderAndPercentEncoded) {
    EXPECT_EQ(relativeUrl("site/photos/a.png", "site/pictures"), "../photos/a.png");
    EXPECT_EQ(relativeUrl("Ana 07/enc#1%.jpg", ""), "Ana%2007/enc%231%25.jpg");
    EXPECT_EQ(relativeUrl("x/\xc3\xa9.png", "x"), "%C3%A9.png");
}

// Writes a print and its synthetic photograph beside it, named by the print's "image".
void writePrintWithPhoto(const std::string& jsonPath, const Print& data, std::uint64_t seed) {
    const std::string photo = fs::path(jsonPath).replace_extension(".png").string();
    ASSERT_FALSE(
        synth::writeSyntheticPhoto(photo, data, PhotoPair::kWidth, PhotoPair::kHeight, seed));
    ASSERT_FALSE(files::writePrintFile(jsonPath, data, fs::path(photo).filename().string()));
}

TEST_F(PictureFiles, RenderWritesPngOrSvgOnThePhotographs) {
    const PhotoPair pair;
    fs::create_directories(dir() / "refs");
    const std::string reference = path("refs/ref one.json"), probe = path("probe.json");
    writePrintWithPhoto(reference, pair.reference, 1);
    writePrintWithPhoto(probe, pair.probe, 2);

    const std::string png = path("out/match.png");
    fs::create_directories(dir() / "out");
    const test::ToolRun run = test::runWith({"render", reference, probe, "-o", png});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const PngFile picture(png);
    ASSERT_TRUE(picture.readable());
    EXPECT_GT(picture.width(), 2 * PhotoPair::kWidth) << "side by side by default";

    const test::ToolRun width =
        test::runWith({"render", reference, probe, "-o", png, "--width", "500"});
    ASSERT_EQ(width.status, 0) << width.err;
    EXPECT_EQ(PngFile(png).width(), 500);

    const std::string svg = path("out/match.svg");
    const test::ToolRun aligned =
        test::runWith({"render", reference, probe, "-o", svg, "--layout", "aligned"});
    ASSERT_EQ(aligned.status, 0) << aligned.err;
    const std::string text = fileBytes(svg);
    EXPECT_NE(text.find("<image href=\"../refs/ref%20one.png\""), std::string::npos) << text;
    EXPECT_EQ(text.find("probe.png"), std::string::npos) << "aligned: the reference's only";
}

TEST_F(PictureFiles, RenderRefusesAMissingPhotograph) {
    const PhotoPair pair;
    const std::string reference = path("ref.json"), probe = path("probe.json");
    ASSERT_FALSE(files::writePrintFile(reference, {pair.reference.anchors, pair.reference.records},
                                       "gone.png"));
    ASSERT_FALSE(files::writePrintFile(probe, {pair.probe.anchors, pair.probe.records}));
    const test::ToolRun missing = test::runWith({"render", reference, probe, "-o", path("m.png")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              path("gone.png") + ": No such file or directory (the print's photograph)\n");
    EXPECT_FALSE(fs::exists(path("m.png")));
}

TEST_F(PictureFiles, APhotographAboveThePixelBudgetIsRefusedFromItsHeader) {
    // 65 bytes: a PNG whose header declares 30000 x 30000 pixels, which decoding would take
    // 3.6 GB for.
    const std::string header(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x75\x30\x00"
        "\x00\x75\x30\x08\x02\x00\x00\x00\xe9\x45\x6f\xed\x00\x00\x00\x08\x49\x44\x41\x54\x78"
        "\x9c\x03\x00\x00\x00\x00\x01\x48\x06\x89\xd2\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
        "\x60\x82",
        65);
    std::ofstream(path("huge.png"), std::ios::binary) << header;
    const PhotoPair pair;
    const std::string reference = path("ref.json"), probe = path("probe.json");
    ASSERT_FALSE(files::writePrintFile(reference, {pair.reference.anchors, pair.reference.records},
                                       "huge.png"));
    ASSERT_FALSE(files::writePrintFile(probe, {pair.probe.anchors, pair.probe.records}));
    for (const char* output : {"m.png", "m.svg"}) {
        SCOPED_TRACE(output);
        const test::ToolRun run = test::runWith({"render", reference, probe, "-o", path(output)});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, path("huge.png") +
                               ": 30000 x 30000 pixels, more than the 100000000 a photograph "
                               "may have (the print's photograph)\n");
        EXPECT_FALSE(fs::exists(path(output)));
    }
}

TEST_F(PictureFiles, ALargePhotographIsEmbeddedAsAScaledDownCopy) {
    // Noise, which compresses least: some 14 MB as PNG, more than librsvg reads as base64.
    constexpr int kWidth = 2600, kHeight = 1800;
    {
        const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
        unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        std::uint32_t state = 12345;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < 4 * kWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                data[y * stride + x] = static_cast<unsigned char>(state >> 24);
            }
        }
        cairo_surface_mark_dirty(surface.get());
        ASSERT_EQ(cairo_surface_write_to_png(surface.get(), path("large.png").c_str()),
                  CAIRO_STATUS_SUCCESS);
    }
    ASSERT_GT(fs::file_size(path("large.png")), 7'500'000u);
    const PhotoPair pair;
    const std::string reference = path("ref.json"), probe = path("probe.json");
    ASSERT_FALSE(files::writePrintFile(reference, {pair.reference.anchors, pair.reference.records},
                                       "large.png"));
    ASSERT_FALSE(files::writePrintFile(probe, {pair.probe.anchors, pair.probe.records}));
    const test::ToolRun run = test::runWith(
        {"render", reference, probe, "-o", path("m.png"), "--layout", "aligned", "--width", "800"});
    ASSERT_EQ(run.status, 0) << run.err;
    const PngFile picture(path("m.png"));
    ASSERT_TRUE(picture.readable());
    EXPECT_EQ(picture.width(), 800);

    const PhotographRead embedded = embeddedPhotograph(path("large.png"));
    ASSERT_TRUE(embedded.photo) << embedded.error;
    EXPECT_EQ(embedded.photo->width, kWidth) << "drawn over the photograph's own pixels";
    EXPECT_EQ(embedded.photo->height, kHeight);
    EXPECT_EQ(embedded.photo->href.rfind("data:image/jpeg;base64,", 0), 0u);
    EXPECT_LT(embedded.photo->href.size(), 10'000'000u);
}

TEST_F(PictureFiles, PhotoDrawsThePhotographAPrintNames) {
    const PhotoPair pair;
    const std::string print = path("drawn.json");
    ASSERT_FALSE(files::writePrintFile(print, {pair.reference.anchors, pair.reference.records},
                                       "photos/drawn.png"));
    fs::create_directories(dir() / "photos");
    const test::ToolRun run = test::runWith({"photo", print, "--seed", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote " + path("photos/drawn.png") + " (384 x 294 pixels)\n");
    const PngFile photo(path("photos/drawn.png"));
    ASSERT_TRUE(photo.readable());
    EXPECT_EQ(photo.width(), 360 + 24) << "the rightmost point, an anchor, and the margin";
    for (std::size_t e = 0; e < 4; ++e) {
        const Point c = centreOf(pair.reference, e);
        EXPECT_LT(photo.at(c.x, c.y).luma(), 90) << "element " << e;
    }
}

TEST_F(PictureFiles, PhotoRefusesAPrintWithoutImageOrOutsideThePicture) {
    const PhotoPair pair;
    const std::string unnamed = path("unnamed.json"), outside = path("outside.json");
    ASSERT_FALSE(files::writePrintFile(unnamed, {pair.reference.anchors, pair.reference.records}));
    std::array<double, 6> anchors = pair.reference.anchors;
    anchors[1] = 10;  // closer to the top edge than the margin
    ASSERT_FALSE(files::writePrintFile(outside, {anchors, pair.reference.records}, "o.png"));
    const test::ToolRun none = test::runWith({"photo", unnamed});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err,
              unnamed + ": names no photograph; add \"image\": \"NAME.png\" to it, or give -o\n");
    const test::ToolRun near = test::runWith({"photo", outside});
    EXPECT_EQ(near.status, 2);
    EXPECT_EQ(near.err, outside +
                            ": a point lies less than 24 pixels from the top or left edge "
                            "of its picture; move the print first\n");
    EXPECT_FALSE(fs::exists(path("o.png")));
}

TEST_F(PictureFiles, SynthWithPhotosWritesEachPrintOnItsPhotograph) {
    const test::ToolRun run = test::runWith(
        {"synth", "-o", dir().string(), "--individuals", "3", "--probes", "2", "--photos"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name :
         {"references/ind-000", "references/ind-002", "probes/probe-00", "probes/probe-01"}) {
        SCOPED_TRACE(name);
        const files::PrintReadResult read = files::readPrintFile(path(std::string(name) + ".json"));
        ASSERT_TRUE(read.print) << read.error;
        EXPECT_EQ(read.image, path(std::string(name) + ".png"));
        const PngFile photo(read.image);
        ASSERT_TRUE(photo.readable());
        // Every point inside the picture, its margin kept.
        const std::vector<double>& r = read.print->records;
        for (std::size_t i = 0; i < r.size(); i += 9) {
            for (std::size_t k = 0; k < 8; k += 2) {
                EXPECT_GE(r[i + k], 24);
                EXPECT_GE(r[i + k + 1], 24);
                EXPECT_LE(r[i + k], photo.width() - 24);
                EXPECT_LE(r[i + k + 1], photo.height() - 24);
            }
            const Point c{(r[i] + r[i + 2]) / 2, (r[i + 1] + r[i + 3]) / 2};
            EXPECT_LT(photo.at(c.x, c.y).luma(), 110) << "a blotch under element " << i / 9;
        }
    }
    // The same seed, the same photographs.
    const fs::path again = dir() / "again";
    ASSERT_EQ(test::runWith({"synth", "-o", again.string(), "--individuals", "3", "--probes", "2",
                             "--photos"})
                  .status,
              0);
    EXPECT_EQ(fileBytes((again / "probes/probe-01.png").string()),
              fileBytes(path("probes/probe-01.png")));
}

}  // namespace
}  // namespace trel::render
