// Hostile values through the core's whole compare call: each case gives the pairs and the
// score its values imply, and the same bits on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>

#include "tests/support/HostileCases.h"

namespace trel::test {

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

namespace {

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class HostileValues : public testing::TestWithParam<HostileCase> {
    DefaultSettings defaults_;
};

TEST_P(HostileValues, GiveThePairsAndScoreTheyImply) {
    const HostileCase& c = GetParam();
    const CallOutcome o = compareInCore(c);

    std::vector<std::int32_t> expected = c.codes;
    expected.resize(o.codes.size(), -1);
    EXPECT_EQ(o.codes, expected);
    if (c.nanScore) {
        EXPECT_TRUE(std::isnan(o.score)) << o.score;
    } else {
        EXPECT_EQ(o.score, scoreOfExactPairs(c.codes.size(), c.reference.count(), c.probe.count()));
    }
}

TEST_P(HostileValues, GiveTheSameBitsOnEveryRun) {
    const CallOutcome first = compareInCore(GetParam());
    for (int run = 1; run < 4; ++run) {
        const CallOutcome again = compareInCore(GetParam());
        EXPECT_EQ(std::memcmp(&again.score, &first.score, sizeof(double)), 0) << "run " << run;
        EXPECT_EQ(again.codes, first.codes) << "run " << run;
        EXPECT_TRUE(sameBits(again.refElements, first.refElements)) << "run " << run;
        EXPECT_TRUE(sameBits(again.probeElements, first.probeElements)) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileValues, testing::ValuesIn(hostileCases()), CaseName());

}  // namespace
}  // namespace trel::test
