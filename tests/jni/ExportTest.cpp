// The compareTwo export on a fake JVM: hostile values give the core's bits, a call the arrays
// cannot serve obtains nothing and changes nothing, and a JVM that fails to provide an array
// gets every array it did provide back. The fake's own checks are tested first: a harness that
// cannot see a stray write would pass anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "jni-headers/FingerPrint.h"  // the export, as javac -h declares it
#include "model/Normalisation.h"
#include "tests/support/Bits.h"
#include "tests/support/FakeJniEnv.h"
#include "tests/support/HostileCases.h"

namespace trel::test {

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

namespace {

// Stops with the first misuse, as a real JVM would; for death tests.
void dieOnMisuse(const FakeJniEnv& jvm) {
    if (jvm.misuse().empty()) return;
    std::fprintf(stderr, "misuse: %s\n", jvm.misuse()[0].c_str());
    std::abort();
}

TEST(FakeJvmDeathTest, StopsAWritePastTheEndOfABuffer) {
    const auto overrun = [] {
        FakeJniEnv jvm;
        const jdoubleArray array = jvm.newDoubleArray({1, 2, 3});
        jdouble* elements = jvm.env()->GetDoubleArrayElements(array, nullptr);
        volatile jdouble* past = elements + 3;  // volatile: the write must happen
        *past = 4;
        jvm.env()->ReleaseDoubleArrayElements(array, elements, 0);
        dieOnMisuse(jvm);
    };
    // AddressSanitizer stops the write itself; without it the release finds the guard changed.
    EXPECT_DEATH(overrun(), "use-after-poison|written past its end");
}

TEST(FakeJniEnv, RecordsMisuseAndCopiesBackOnRelease) {
    FakeJniEnv jvm;
    JNIEnv* env = jvm.env();
    const jdoubleArray doubles = jvm.newDoubleArray({1, 2});
    const jintArray ints = jvm.newIntArray({7});

    jdouble* d = env->GetDoubleArrayElements(doubles, nullptr);
    d[1] = 5;
    env->ReleaseDoubleArrayElements(doubles, d, 0);
    EXPECT_EQ(jvm.doubles(doubles), (std::vector<double>{1, 5}));
    EXPECT_EQ(jvm.outstanding(), 0u);
    EXPECT_TRUE(jvm.misuse().empty());

    jint* i = env->GetIntArrayElements(ints, nullptr);
    i[0] = 8;
    env->ReleaseIntArrayElements(ints, i, JNI_ABORT);
    EXPECT_EQ(jvm.ints(ints), (std::vector<std::int32_t>{7}));

    env->ReleaseIntArrayElements(ints, i, 0);  // released twice
    EXPECT_EQ(env->GetArrayLength(nullptr), 0);
    jvm.failGetNumber(jvm.getCalls());
    EXPECT_EQ(env->GetDoubleArrayElements(doubles, nullptr), nullptr);
    EXPECT_TRUE(jvm.exceptionPending());
    EXPECT_EQ(env->GetArrayLength(ints), 1);  // not allowed while the error is pending
    EXPECT_EQ(jvm.misuse(),
              (std::vector<std::string>{
                  "ReleaseIntArrayElements of array 1: a buffer it did not hand out (or released "
                  "before)",
                  "GetArrayLength on a null array", "GetArrayLength with an exception pending"}));
}

// One call's arrays in a fake JVM; null where a case asks for it.
struct ExportCall {
    FakeJniEnv jvm;
    jdoubleArray refAnchors, refElements, probeAnchors, probeElements;
    jintArray pairCodes;

    explicit ExportCall(const HostileCase& c)
        : refAnchors(jvm.newDoubleArray({c.reference.anchors.begin(), c.reference.anchors.end()})),
          refElements(jvm.newDoubleArray(writeBackBuffer(c.reference.view()))),
          probeAnchors(jvm.newDoubleArray({c.probe.anchors.begin(), c.probe.anchors.end()})),
          probeElements(jvm.newDoubleArray(writeBackBuffer(c.probe.view()))),
          pairCodes(jvm.newIntArray(codeArray(c))) {}

    double run(const HostileCase& c) {
        const MatchSettings& s = c.settings;
        return Java_FingerPrint_compareTwo(
            jvm.env(), nullptr, s.mode, s.spreadFactor, s.ratioTestFactor, s.minAreaRatio,
            s.maxAngleDiff, s.minAxisRatio, s.maxValueDiff, refAnchors, c.reference.count(),
            refElements, probeAnchors, c.probe.count(), probeElements, pairCodes);
    }

    CallOutcome outcome(double score) const {
        return {score, jvm.ints(pairCodes), jvm.doubles(refElements), jvm.doubles(probeElements)};
    }

    // Nothing written: the arrays as the case made them.
    bool unchanged(const HostileCase& c) const {
        return jvm.doubles(refAnchors) ==
                   std::vector<double>(c.reference.anchors.begin(), c.reference.anchors.end()) &&
               sameBits(jvm.doubles(refElements), writeBackBuffer(c.reference.view())) &&
               jvm.doubles(probeAnchors) ==
                   std::vector<double>(c.probe.anchors.begin(), c.probe.anchors.end()) &&
               sameBits(jvm.doubles(probeElements), writeBackBuffer(c.probe.view())) &&
               jvm.ints(pairCodes) == codeArray(c);
    }
};

class ExportHostileValues : public testing::TestWithParam<HostileCase> {};

TEST_P(ExportHostileValues, GiveTheCoresBits) {
    const HostileCase& c = GetParam();
    ExportCall call(c);
    const CallOutcome exported = call.outcome(call.run(c));
    EXPECT_TRUE(call.jvm.misuse().empty()) << call.jvm.misuse()[0];
    EXPECT_EQ(call.jvm.outstanding(), 0u);

    const CallOutcome core = compareInCore(c);
    EXPECT_EQ(std::memcmp(&exported.score, &core.score, sizeof(double)), 0)
        << exported.score << " against " << core.score;
    EXPECT_EQ(exported.codes, core.codes);
    EXPECT_TRUE(sameBits(exported.refElements, core.refElements));
    EXPECT_TRUE(sameBits(exported.probeElements, core.probeElements));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportHostileValues, testing::ValuesIn(hostileCases()), CaseName());

// A served call that scores NaN because the reference's triangle cannot normalise says so in
// one line, as a refusal does; every other served call is silent.
TEST(Export, AReferenceTriangleThatCannotNormaliseGivesNaNAndOneLine) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        ExportCall call(c);
        testing::internal::CaptureStderr();
        const double score = call.run(c);
        const std::string err = testing::internal::GetCapturedStderr();
        const Point a0{c.reference.anchors[0], c.reference.anchors[1]};
        const Point a1{c.reference.anchors[2], c.reference.anchors[3]};
        const Point a2{c.reference.anchors[4], c.reference.anchors[5]};
        if (normalises(normalisationOf(a0, a1, a2))) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_TRUE(std::isnan(score)) << score;
        EXPECT_EQ(err.rfind("trel_compare: compareTwo scored NaN: the reference anchors' triangle "
                            "has perimeter ",
                            0),
                  0u)
            << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
    HostileCase c = baseCase("overflow");
    c.reference.anchors = {0, 0, 1.5e308, 0, 0, 1.5e308};
    ExportCall call(c);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(std::isnan(call.run(c)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trel_compare: compareTwo scored NaN: the reference anchors' triangle has perimeter "
              "inf, which cannot normalise a score\n");
}

// The JVM gives out the arrays in the order refAnchors, refElements, probeAnchors,
// probeElements, pairCodes; whichever it fails, the ones before come back unchanged.
TEST(Export, AJvmThatCannotProvideAnArrayGetsBackEveryOneItDid) {
    const HostileCase c = baseCase("valid");
    for (int failing = 0; failing < 5; ++failing) {
        SCOPED_TRACE("failing Get number " + std::to_string(failing));
        ExportCall call(c);
        call.jvm.failGetNumber(failing);
        EXPECT_TRUE(std::isnan(call.run(c)));
        EXPECT_EQ(call.jvm.getCalls(), failing + 1);
        EXPECT_EQ(call.jvm.outstanding(), 0u);
        EXPECT_TRUE(call.jvm.misuse().empty()) << call.jvm.misuse()[0];
        EXPECT_TRUE(call.unchanged(c));
    }
}

// A refused call reads lengths only: it obtains no array's elements, so it cannot change one.
TEST(Export, ARefusedCallObtainsNoArray) {
    const HostileCase c = baseCase("valid");
    struct Refusal {
        const char* name;
        void (*apply)(ExportCall&);
    };
    const Refusal refusals[] = {
        {"refAnchors null", [](ExportCall& x) { x.refAnchors = nullptr; }},
        {"refElements null", [](ExportCall& x) { x.refElements = nullptr; }},
        {"probeAnchors null", [](ExportCall& x) { x.probeAnchors = nullptr; }},
        {"probeElements null", [](ExportCall& x) { x.probeElements = nullptr; }},
        {"pairCodes null", [](ExportCall& x) { x.pairCodes = nullptr; }},
        {"refElements one double short",
         [](ExportCall& x) {
             x.refElements = x.jvm.newDoubleArray(std::vector<double>(9 * 8 - 1));
         }},
        {"probeElements one double short",
         [](ExportCall& x) {
             x.probeElements = x.jvm.newDoubleArray(std::vector<double>(9 * 8 - 1));
         }},
        {"pairCodes one entry short",
         [](ExportCall& x) { x.pairCodes = x.jvm.newIntArray(std::vector<std::int32_t>(7)); }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        ExportCall call(c);
        r.apply(call);
        EXPECT_TRUE(std::isnan(call.run(c)));
        EXPECT_EQ(call.jvm.getCalls(), 0);
        EXPECT_TRUE(call.jvm.misuse().empty()) << call.jvm.misuse()[0];
    }
}

}  // namespace
}  // namespace trel::test
