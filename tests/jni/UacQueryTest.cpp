#include "jni/UacQuery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace trel::jni {
namespace {

// A registry with at most the one key and value the query asks for; it records how it was
// used.
class FakeRegistry final : public platform::Registry {
public:
    bool keyExists = true;
    std::optional<std::vector<unsigned char>> data;  // the value's data; none: value missing

    std::string openedPath;
    std::string queriedName;
    std::uint32_t queriedSize = 0;
    bool bufferWasCleared = false;
    int opens = 0;
    int closes = 0;
    Key closedKey = nullptr;

    bool openLocalMachineKey(const char* path, Key* key) override {
        openedPath = path;
        if (!keyExists) return false;
        ++opens;
        *key = &handle_;
        return true;
    }

    bool queryValue(Key, const char* name, unsigned char* buffer, std::uint32_t size) override {
        queriedName = name;
        queriedSize = size;
        bufferWasCleared = true;
        for (std::uint32_t i = 0; i < size; ++i) bufferWasCleared &= buffer[i] == 0;
        if (!data || data->size() > size) return false;
        std::memcpy(buffer, data->data(), data->size());
        return true;
    }

    void closeKey(Key key) override {
        ++closes;
        closedKey = key;
    }

    Key handle() { return &handle_; }

private:
    int handle_ = 0;
};

struct Case {
    const char* name;
    bool keyExists;
    std::optional<std::vector<unsigned char>> data;
    std::int32_t expected;
};

// Names the case in test output, in place of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class UacQueryTest : public testing::TestWithParam<Case> {};

TEST_P(UacQueryTest, ReadsTheFirstFourBytesOrZero) {
    const Case& c = GetParam();
    FakeRegistry registry;
    registry.keyExists = c.keyExists;
    registry.data = c.data;

    EXPECT_EQ(readUacSetting(registry), c.expected);

    EXPECT_EQ(registry.openedPath,
              "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
    if (!c.keyExists) {
        EXPECT_EQ(registry.closes, 0) << "no key was opened, none may be closed";
        return;
    }
    EXPECT_EQ(registry.queriedName, "EnableLUA");
    EXPECT_EQ(registry.queriedSize, 255u);
    EXPECT_TRUE(registry.bufferWasCleared);
    EXPECT_EQ(registry.closes, registry.opens) << "the opened key is closed, once";
    EXPECT_EQ(registry.closedKey, registry.handle());
}

using Bytes = std::vector<unsigned char>;

INSTANTIATE_TEST_SUITE_P(
    Cases, UacQueryTest,
    testing::Values(Case{"KeyMissing", false, Bytes{1, 0, 0, 0}, 0},
                    Case{"ValueMissing", true, std::nullopt, 0},
                    Case{"Dword1", true, Bytes{1, 0, 0, 0}, 1},
                    Case{"Dword0", true, Bytes{0, 0, 0, 0}, 0},
                    // The digit, its terminating zero, then the cleared buffer.
                    Case{"Text1", true, Bytes{'1', 0}, 49},
                    Case{"TwoBytesLittleEndian", true, Bytes{0x01, 0x02}, 0x0201},
                    Case{"AllOnesIsMinusOne", true, Bytes{0xff, 0xff, 0xff, 0xff, 0x7f}, -1},
                    Case{"Exactly255Bytes", true, Bytes(255, 0x01), 0x01010101},
                    Case{"Over255Bytes", true, Bytes(256, 0x01), 0}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
}  // namespace trel::jni
