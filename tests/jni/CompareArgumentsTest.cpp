#include "jni/CompareArguments.h"

#include "model/PairCode.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace trel::jni {
namespace {

// Arrays exactly as large as a call with these counts needs.
CompareArguments exactFit(std::int32_t refCount, std::int32_t probeCount) {
    return {6,
            refCount,
            9 * (std::int64_t{refCount} + 3),
            6,
            probeCount,
            9 * (std::int64_t{probeCount} + 3),
            std::int64_t{probeCount} + 3};
}

TEST(CompareArgumentsTest, ArraysThatFitExactlyAreServed) {
    for (auto [refCount, probeCount] :
         {std::pair{0, 0}, {3, 3}, {997, 0}, {0, 500}, {997, kMaxProbeElements}}) {
        EXPECT_EQ(refusalReason(exactFit(refCount, probeCount)), std::nullopt)
            << refCount << " " << probeCount;
    }
}

struct Case {
    const char* name;
    CompareArguments arguments;
    const char* reason;
};

// Names the case in test output, in place of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RefusalReasonTest : public testing::TestWithParam<Case> {};

TEST_P(RefusalReasonTest, NamesTheArgumentAndWhatItNeeded) {
    EXPECT_EQ(refusalReason(GetParam().arguments), std::optional<std::string>(GetParam().reason));
}

CompareArguments with(CompareArguments a, std::int64_t CompareArguments::*field,
                      std::int64_t value) {
    a.*field = value;
    return a;
}

CompareArguments withCounts(CompareArguments a, std::int32_t refCount, std::int32_t probeCount) {
    a.refCount = refCount;
    a.probeCount = probeCount;
    return a;
}

const CompareArguments kFit = exactFit(3, 3);
using A = CompareArguments;

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalReasonTest,
    testing::Values(
        Case{"RefAnchorsNull", with(kFit, &A::refAnchors, kNullArray),
             "refAnchors is null, needs at least 6 doubles"},
        Case{"ProbeAnchorsShort", with(kFit, &A::probeAnchors, 5),
             "probeAnchors holds 5 doubles, needs at least 6"},
        Case{"RefCountNegative", withCounts(kFit, -1, 3), "refCount is -1, needs 0 or more"},
        Case{"RefCountAbove997", withCounts(exactFit(998, 3), 998, 3),
             "refCount is 998, needs at most 997 for the pair codes to decode"},
        Case{"ProbeCountNegative", withCounts(kFit, 3, INT_MIN),
             "probeCount is -2147483648, needs 0 or more"},
        Case{"RefElementsNull", with(kFit, &A::refElements, kNullArray),
             "refElements is null, needs at least 54 doubles (9 x (refCount + 3) for refCount 3)"},
        Case{"RefElementsWithoutTheAnchorRecords", with(kFit, &A::refElements, 27),
             "refElements holds 27 doubles, needs at least 54 doubles (9 x (refCount + 3) for "
             "refCount 3)"},
        // The last element's codes, (probeCount + 2) * 1000 + refIndex, must fit in int32:
        // from probe index 2147484 on they wrap to negative numbers. The arrays are large enough
        // here, so that the limit alone refuses the call.
        Case{"ProbeCountAtTheCodeLimitPlusOne",
             withCounts(exactFit(3, kMaxProbeElements + 1), 3, kMaxProbeElements + 1),
             "probeCount is 2147481, needs at most 2147480 for the pair codes to fit in 32 bits"},
        Case{"ProbeCountWhoseCodesWrap", withCounts(exactFit(3, 2147490), 3, 2147490),
             "probeCount is 2147490, needs at most 2147480 for the pair codes to fit in 32 bits"},
        // 9 x (count + 3) is negative in 32 bits; the code limit refuses such a count first.
        Case{"ProbeCountMaxOverflows32Bits", withCounts(kFit, 3, INT_MAX),
             "probeCount is 2147483647, needs at most 2147480 for the pair codes to fit in 32 "
             "bits"},
        // 9 x (count + 3) is 32 in 32 bits; pairCodes, large enough here, does not hide it.
        Case{"ProbeCountWrappingTo32", with(withCounts(kFit, 3, 477218589), &A::pairCodes, INT_MAX),
             "probeCount is 477218589, needs at most 2147480 for the pair codes to fit in 32 "
             "bits"},
        Case{"PairCodesNull", with(kFit, &A::pairCodes, kNullArray),
             "pairCodes is null, needs at least 6 entries (probeCount + 3 for probeCount 3)"},
        Case{"PairCodesShort", with(kFit, &A::pairCodes, 5),
             "pairCodes holds 5 entries, needs at least 6 entries (probeCount + 3 for "
             "probeCount 3)"},
        // The first argument at fault, in parameter order, is named.
        Case{"FirstFaultNamed", with(withCounts(kFit, -1, -1), &A::probeAnchors, kNullArray),
             "refCount is -1, needs 0 or more"}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
}  // namespace trel::jni
