// The photo module opened as the program opens it, and every way it can fail to be: each a
// line naming what went wrong, never a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "photos/PhotoModule.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"

namespace trel::test {
namespace {

TEST(PhotoModule, LoadsWithEveryFunction) {
    const photos::Loaded& loaded = photos::photoModule();
    ASSERT_NE(loaded.table, nullptr) << loaded.error;
    EXPECT_EQ(loaded.error, "");
    const photos::Functions& f = *loaded.table;
    EXPECT_EQ(f.version, photos::kTableVersion);
    EXPECT_TRUE(f.decodeGrey && f.findSpots && f.linkedPhotograph && f.embeddedPhotograph &&
                f.writeSvgAsPng && f.writeSyntheticPhoto);
    EXPECT_EQ(&photos::photoModule(), &loaded);
    EXPECT_EQ(&photos::photoFunctions(), loaded.table);
}

struct FailureCase {
    std::string name;
    std::string file;  // "TEXT" stands for a text file in the scratch folder
    std::string says;  // part of the error line
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class PhotoModuleFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PhotoModuleFailure, IsOneLineThatSaysWhy) {
    const FailureCase& c = GetParam();
    ScratchFolder folder;
    std::string file = c.file;
    if (file == "TEXT") {
        file = folder / "libtrel_photos.so";
        std::ofstream(file) << "not a module\n";
    }
    const photos::Loaded loaded = photos::loadModule(file);
    EXPECT_EQ(loaded.table, nullptr);
    EXPECT_EQ(loaded.error.rfind("cannot load the photo module: ", 0), 0u) << loaded.error;
    EXPECT_NE(loaded.error.find(c.says), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.error.find('\n'), std::string::npos) << loaded.error;
}

INSTANTIATE_TEST_SUITE_P(Files, PhotoModuleFailure,
                         testing::Values(FailureCase{"Missing", "libtrel-no-such-module.so",
                                                     "libtrel-no-such-module.so"},
                                         FailureCase{"NotALibrary", "TEXT", "libtrel_photos.so"},
                                         FailureCase{"WithoutTheEntry", "libz.so.1",
                                                     photos::kEntrySymbol},
                                         FailureCase{"OfAnotherBuild", TREL_STALE_PHOTO_MODULE,
                                                     "comes from another build of trel-compare"}),
                         CaseName());

}  // namespace
}  // namespace trel::test
