// The photograph checks: every kind of bad file refused with its line before a pixel is
// decoded, good PNG and JPEG files read whole.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "extract/ImageHeader.h"
#include "extract/Photograph.h"
#include "tests/support/ScratchFolder.h"

namespace trel::extract {
namespace {

namespace fs = std::filesystem;

std::string encoded(const char* extension, int width = 64, int height = 48) {
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(120, 130, 140));
    std::vector<unsigned char> bytes;
    cv::imencode(extension, image, bytes);
    return {bytes.begin(), bytes.end()};
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG of a signature, an IHDR declaring `width` x `height`, and IEND: no pixel data at all.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + "IHDR" + bigEndian(width) +
           bigEndian(height) + std::string("\x08\x00\x00\x00\x00", 5) + bigEndian(0) +
           bigEndian(0) + "IEND" + bigEndian(0xae426082);
}

// A JPEG's start and a baseline frame header declaring `width` x `height`, then its end.
std::string jpegDeclaring(std::uint16_t width, std::uint16_t height) {
    const std::string size = {static_cast<char>(height >> 8), static_cast<char>(height),
                              static_cast<char>(width >> 8), static_cast<char>(width)};
    return std::string("\xff\xd8\xff\xc0\x00\x0b\x08", 7) + size +
           std::string("\x01\x01\x11\x00\xff\xd9", 6);
}

TEST(Photograph, ReadsPngAndJpegToGreyLevelsAtTheirSize) {
    test::ScratchFolder folder;
    for (const char* extension : {".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        const std::string path = folder / (std::string("photo") + extension);
        write(path, encoded(extension, 64, 48));
        const PhotographRead read = readPhotograph(path);
        ASSERT_TRUE(read.image) << read.error;
        EXPECT_EQ(read.image->width, 64);
        EXPECT_EQ(read.image->height, 48);
        ASSERT_EQ(read.image->pixels.size(), 64u * 48u);
        // Grey of (B, G, R) = (120, 130, 140): 0.299 R + 0.587 G + 0.114 B.
        EXPECT_NEAR(read.image->pixels[100], 132, 2);
    }
}

TEST(Photograph, RefusesEveryBadFileWithItsReason) {
    test::ScratchFolder folder;
    const fs::path outside = folder.path() / "elsewhere";
    const fs::path photos = folder.path() / "photos";
    fs::create_directories(outside);
    fs::create_directories(photos);
    write((outside / "real.png").string(), encoded(".png"));
    write((photos / "good.png").string(), encoded(".png"));
    const std::string png = encoded(".png", 200, 150), jpeg = encoded(".jpg", 200, 150);

    struct Case {
        const char* name;
        std::string bytes;  // written as the file, unless the case makes its own
        std::string error;
    };
    const std::vector<Case> cases = {
        {"text.png", "hello, world\n", "not a PNG or JPEG image"},
        {"empty.jpg", "", "not a PNG or JPEG image"},
        {"half.png", png.substr(0, png.size() / 2),
         "truncated PNG image (no IEND chunk at the end)"},
        {"half.jpg", jpeg.substr(0, jpeg.size() / 2),
         "truncated JPEG image (no end-of-image marker)"},
        {"header.jpg", jpeg.substr(0, 40), "truncated JPEG image (no frame header)"},
        {"zero.png", pngDeclaring(0, 0), "an image of no pixels (0 x 0)"},
        {"zero.jpg", jpegDeclaring(0, 480), "an image of no pixels (0 x 480)"},
        {"huge.png", pngDeclaring(100000, 100000),
         "declares 100000 x 100000 pixels, more than the 100 million read"},
        {"huge.jpg", jpegDeclaring(65000, 65000),
         "declares 65000 x 65000 pixels, more than the 100 million read"},
        {"hollow.png", pngDeclaring(640, 480), "cannot decode the image"},
        {"link-out.png", "", "a symbolic link out of its folder"},
        {"dangling.png", "", "a symbolic link to nothing"},
        {"folder.png", "", "not a regular file"},
        {"fifo.png", "", "not a regular file"},
        {"missing.png", "", "no such file"},
    };
    fs::create_symlink(outside / "real.png", photos / "link-out.png");
    fs::create_symlink(photos / "nothing.png", photos / "dangling.png");
    fs::create_directory(photos / "folder.png");
    ASSERT_EQ(::mkfifo((photos / "fifo.png").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = photos / c.name;
        if (!fs::exists(fs::symlink_status(path)) && std::string(c.name) != "missing.png") {
            write(path.string(), c.bytes);
        }
        const PhotographRead read = readPhotograph(path.string());
        EXPECT_FALSE(read.image);
        EXPECT_EQ(read.error, c.error);
    }
    // Data a camera appends after the end of the image does no harm.
    write((photos / "trailer.jpg").string(), jpeg + "SEFT and more of a phone's own");
    EXPECT_TRUE(readPhotograph((photos / "trailer.jpg").string()).image);
    // A link within the folder is as good as its target.
    fs::create_symlink("good.png", photos / "link-in.png");
    EXPECT_TRUE(readPhotograph((photos / "link-in.png").string()).image);
}

TEST(ImageHeader, ReadsTheDeclaredSizeWithoutDecoding) {
    const HeaderRead png = readImageHeader(pngDeclaring(4000, 3000));
    ASSERT_TRUE(png.header);
    EXPECT_EQ(png.header->format, ImageFormat::Png);
    EXPECT_EQ(png.header->width, 4000u);
    EXPECT_EQ(png.header->height, 3000u);
    EXPECT_TRUE(png.header->whole);
    const std::string bytes = encoded(".jpg", 321, 123);
    const HeaderRead jpeg = readImageHeader(bytes);
    ASSERT_TRUE(jpeg.header);
    EXPECT_EQ(jpeg.header->format, ImageFormat::Jpeg);
    EXPECT_EQ(jpeg.header->width, 321u);
    EXPECT_EQ(jpeg.header->height, 123u);
    EXPECT_TRUE(jpeg.header->whole);
    // Cut anywhere after the frame header, it is still a JPEG of that size, but not whole.
    for (const std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t{200}}) {
        const HeaderRead part = readImageHeader(bytes.substr(0, cut));
        ASSERT_TRUE(part.header) << cut;
        EXPECT_EQ(part.header->width, 321u);
        EXPECT_FALSE(part.header->whole) << cut;
    }
}

}  // namespace
}  // namespace trel::extract
