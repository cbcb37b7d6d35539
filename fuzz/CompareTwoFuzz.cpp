// Fuzzes the compareTwo export through a fake JVM: null arrays, arrays of any length, any
// counts, and a JVM that fails to hand out one of the arrays. Every buffer lies between guard
// zones. Checks that the JNI functions are used correctly and every obtained array is
// released; that a call the arrays cannot serve, or whose arrays the JVM could not provide,
// returns NaN and changes nothing; and that any other call gives exactly the bits of the core's
// compareArrays on the same input.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/HostileCall.h"
#include "jni-headers/FingerPrint.h"  // the export, as javac -h declares it
#include "match/CompareArrays.h"
#include "model/PairCode.h"
#include "model/Print.h"
#include "tests/support/Bits.h"
#include "tests/support/FakeJniEnv.h"

namespace {

using trel::kAnchorCount;
using trel::kAnchorDoubles;
using trel::kMaxReferenceElements;
using trel::kPairCodeBase;
using trel::kRecordSize;
using trel::kValueIndex;
using trel::Print;
using trel::fuzz::HostileBytes;
using trel::test::FakeJniEnv;
using trel::test::sameBits;

// Served calls stay small (the triplet search is cubic); lengths beyond these are refused.
constexpr std::int32_t kMaxServedReference = 24;
constexpr std::int32_t kMaxServedProbe = 12;
constexpr double kUnwritten = -7777.0;
constexpr std::int32_t kUnsetCode = 424242;

// stdout as well: the fuzz runs send the refusal lines on stderr to /dev/null.
void check(bool ok, const char* what) {
    if (ok) return;
    std::printf("compare_two_fuzz: %s\n", what);
    std::fflush(stdout);
    std::fprintf(stderr, "compare_two_fuzz: %s\n", what);
    std::abort();
}

// A count: small enough to serve most of the time, else one of the values at or beyond a limit.
std::int32_t decodeCount(HostileBytes& in, std::int32_t servable) {
    const std::uint8_t kind = in.byte();
    if (kind < 200) return static_cast<std::int32_t>(kind % (servable + 1));
    constexpr std::int32_t edges[] = {-1,
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max(),
                                      kMaxReferenceElements - 1,
                                      kMaxReferenceElements,
                                      kMaxReferenceElements + 1,
                                      kMaxReferenceElements + 2,
                                      kPairCodeBase,
                                      238609291,  // 9 * (count + 3) just fits 31 bits
                                      238609292,  // ... and just does not
                                      477218589,  // 9 * (count + 3) wraps to 32
                                      97,
                                      98};
    if (kind < 240) return edges[kind % (sizeof edges / sizeof edges[0])];
    return in.raw<std::int32_t>();
}

// A length: what the call needs, a little more or less, or anything small.
std::int64_t decodeLength(HostileBytes& in, std::int64_t needed, std::int64_t cap) {
    const std::uint8_t kind = in.byte();
    std::int64_t length;
    if (kind < 160) {
        length = needed;
    } else if (kind < 192) {
        length = needed + kind % 8;
    } else if (kind < 224) {
        length = needed - 1 - kind % 9;
    } else {
        length = in.below(static_cast<std::uint32_t>(cap) + 1);
    }
    return length < 0 ? 0 : length > cap ? cap : length;
}

// `length` doubles: the print's anchors or records as far as they reach, then the unwritten
// mark with its own ninth doubles.
std::vector<double> filled(const std::vector<double>& source, std::int64_t length) {
    std::vector<double> out(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = i < source.size()                ? source[i]
                 : i % kRecordSize == kValueIndex ? 1000.0 + static_cast<double>(i / kRecordSize)
                                                  : kUnwritten;
    }
    return out;
}

struct Arrays {
    std::vector<double> refAnchors, refElements, probeAnchors, probeElements;
    std::vector<std::int32_t> pairCodes;
    bool present[5];
};

// The limits of a served call, written out independently of the export's own test.
bool servable(const Arrays& a, std::int32_t refCount, std::int32_t probeCount) {
    for (bool p : a.present) {
        if (!p) return false;
    }
    const auto size = [](const auto& v) { return static_cast<std::int64_t>(v.size()); };
    return size(a.refAnchors) >= kAnchorDoubles && size(a.probeAnchors) >= kAnchorDoubles &&
           refCount >= 0 && refCount <= kMaxReferenceElements && probeCount >= 0 &&
           size(a.refElements) >= kRecordSize * (std::int64_t{refCount} + kAnchorCount) &&
           size(a.probeElements) >= kRecordSize * (std::int64_t{probeCount} + kAnchorCount) &&
           size(a.pairCodes) >= std::int64_t{probeCount} + kAnchorCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HostileBytes in(data, size);
    const trel::MatchSettings s = trel::fuzz::decodeSettings(in);
    const std::int32_t refCount = decodeCount(in, kMaxServedReference);
    const std::int32_t probeCount = decodeCount(in, kMaxServedProbe);
    const std::uint8_t nulls = in.byte();
    const std::uint8_t failure = in.byte();

    // Records for as many elements as a served call can have; lengths decide what is passed.
    const auto records = [](std::int32_t count, std::int32_t max) {
        return count < 0 ? 0 : count > max ? max : count;
    };
    const Print ref = trel::fuzz::decodePrint(in, records(refCount, kMaxServedReference), nullptr);
    const Print probe = trel::fuzz::decodePrint(in, records(probeCount, kMaxServedProbe), &ref);

    const std::vector<double> refAnchors(ref.anchors.begin(), ref.anchors.end());
    const std::vector<double> probeAnchors(probe.anchors.begin(), probe.anchors.end());
    Arrays given;
    // Lengths up to two doubles (the anchors) or nearly a record (the elements) beyond need.
    const auto elementsNeeded = [](std::int32_t count) {
        return kRecordSize * (std::int64_t{count} + kAnchorCount);
    };
    given.refAnchors = filled(refAnchors, decodeLength(in, kAnchorDoubles, kAnchorDoubles + 2));
    given.refElements = filled(ref.records, decodeLength(in, elementsNeeded(refCount),
                                                         elementsNeeded(kMaxServedReference) + 8));
    given.probeAnchors = filled(probeAnchors, decodeLength(in, kAnchorDoubles, kAnchorDoubles + 2));
    given.probeElements = filled(probe.records, decodeLength(in, elementsNeeded(probeCount),
                                                             elementsNeeded(kMaxServedProbe) + 8));
    given.pairCodes.assign(static_cast<std::size_t>(decodeLength(
                               in, std::int64_t{probeCount} + kAnchorCount, kMaxServedProbe + 8)),
                           kUnsetCode);
    // One input in sixteen passes null arrays.
    for (int k = 0; k < 5; ++k) given.present[k] = ((nulls >> k) & 1) == 0 || nulls < 240;

    FakeJniEnv jvm;
    const jdoubleArray refAnchorsArray =
        given.present[0] ? jvm.newDoubleArray(given.refAnchors) : nullptr;
    const jdoubleArray refElementsArray =
        given.present[1] ? jvm.newDoubleArray(given.refElements) : nullptr;
    const jdoubleArray probeAnchorsArray =
        given.present[2] ? jvm.newDoubleArray(given.probeAnchors) : nullptr;
    const jdoubleArray probeElementsArray =
        given.present[3] ? jvm.newDoubleArray(given.probeElements) : nullptr;
    const jintArray pairCodesArray = given.present[4] ? jvm.newIntArray(given.pairCodes) : nullptr;
    const bool failGet = failure >= 224;
    if (failGet) jvm.failGetNumber(failure % 5);

    const jdouble score = Java_FingerPrint_compareTwo(
        jvm.env(), nullptr, s.mode, s.spreadFactor, s.ratioTestFactor, s.minAreaRatio,
        s.maxAngleDiff, s.minAxisRatio, s.maxValueDiff, refAnchorsArray, refCount, refElementsArray,
        probeAnchorsArray, probeCount, probeElementsArray, pairCodesArray);

    for (const std::string& line : jvm.misuse()) check(false, line.c_str());
    check(jvm.outstanding() == 0, "an obtained array was not released");

    Arrays out = given;
    if (given.present[0]) out.refAnchors = jvm.doubles(refAnchorsArray);
    if (given.present[1]) out.refElements = jvm.doubles(refElementsArray);
    if (given.present[2]) out.probeAnchors = jvm.doubles(probeAnchorsArray);
    if (given.present[3]) out.probeElements = jvm.doubles(probeElementsArray);
    if (given.present[4]) out.pairCodes = jvm.ints(pairCodesArray);
    const bool unchanged = sameBits(out.refAnchors, given.refAnchors) &&
                           sameBits(out.refElements, given.refElements) &&
                           sameBits(out.probeAnchors, given.probeAnchors) &&
                           sameBits(out.probeElements, given.probeElements) &&
                           out.pairCodes == given.pairCodes;

    if (!servable(given, refCount, probeCount)) {
        check(std::isnan(score), "a refused call did not return NaN");
        check(jvm.getCalls() == 0, "a refused call obtained an array's elements");
        check(unchanged, "a refused call changed an array");
        return 0;
    }
    if (failGet) {
        check(std::isnan(score), "a call without its arrays did not return NaN");
        check(unchanged, "a call without its arrays changed an array");
        return 0;
    }

    // Served: the same bits as the core on copies of the same arrays.
    Arrays core = given;
    const trel::CompareResult expected = trel::compareArrays(
        s, {core.refAnchors.data(), refCount, core.refElements.data()},
        {core.probeAnchors.data(), probeCount, core.probeElements.data()}, core.pairCodes.data(),
        static_cast<std::int32_t>(core.pairCodes.size()));
    check(sameBits(score, expected.score), "the score differs from the core's");
    check(sameBits(out.refAnchors, given.refAnchors) &&
              sameBits(out.probeAnchors, given.probeAnchors),
          "an anchor array changed");
    check(sameBits(out.refElements, core.refElements) &&
              sameBits(out.probeElements, core.probeElements) && out.pairCodes == core.pairCodes,
          "the arrays differ from the core's");
    return 0;
}
