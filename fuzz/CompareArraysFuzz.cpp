// Fuzzes the core's whole compare call, compareArrays, on hostile settings and coordinates
// within the limits the core requires: every array exactly as large as it must be, each in its
// own heap block so that AddressSanitizer sees a single element too far. Checks what holds for
// any input: the codes decode to elements that exist, in ascending reference order, with -1
// after them; the reference comes back as it went in, anchors first; no ninth double changes;
// and a second run gives the same bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/HostileCall.h"
#include "match/CompareArrays.h"
#include "model/Normalisation.h"
#include "model/PairCode.h"
#include "model/Print.h"
#include "tests/support/Bits.h"

namespace {

using trel::kAnchorCount;
using trel::kAxisEndDoubles;
using trel::kRecordSize;
using trel::kValueIndex;
using trel::Print;
using trel::fuzz::HostileBytes;
using trel::test::sameBits;

// Small prints: the triplet search is cubic in the pairs found, and throughput is coverage.
constexpr std::int32_t kMaxReference = 20;
constexpr std::int32_t kMaxProbe = 12;
constexpr double kUnwritten = -7777.0;
constexpr std::int32_t kUnsetCode = 424242;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "compare_arrays_fuzz: %s\n", what);
    std::abort();
}

// The element array as a caller hands it over: the input records, then three unwritten ones
// with values of their own.
std::vector<double> elementArray(const Print& print) {
    std::vector<double> out(print.records);
    for (int k = 0; k < kAnchorCount; ++k) {
        out.insert(out.end(), kAxisEndDoubles, kUnwritten);
        out.push_back(1000 + k);
    }
    return out;
}

struct Outcome {
    trel::CompareResult result;
    std::vector<double> refElements, probeElements;
    std::vector<std::int32_t> codes;
};

Outcome run(const trel::MatchSettings& settings, const Print& ref, const Print& probe,
            std::int32_t capacity) {
    const std::vector<double> refAnchors(ref.anchors.begin(), ref.anchors.end());
    const std::vector<double> probeAnchors(probe.anchors.begin(), probe.anchors.end());
    Outcome o{{},
              elementArray(ref),
              elementArray(probe),
              std::vector<std::int32_t>(static_cast<std::size_t>(capacity), kUnsetCode)};
    o.result = trel::compareArrays(settings, {refAnchors.data(), ref.count(), o.refElements.data()},
                                   {probeAnchors.data(), probe.count(), o.probeElements.data()},
                                   o.codes.data(), capacity);
    return o;
}

void checkOutcome(const Outcome& o, const Print& ref, const Print& probe) {
    const std::int32_t n = o.result.pairCount;
    const std::int32_t capacity = static_cast<std::int32_t>(o.codes.size());
    check(n >= 0 && n <= capacity && n <= probe.count() + kAnchorCount, "pair count out of range");
    std::int32_t lastRef = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t code = o.codes[static_cast<std::size_t>(i)];
        check(code >= 0, "a negative code");
        const auto [probeIndex, refIndex] = trel::decodePairCode(code);
        check(probeIndex < probe.count() + kAnchorCount, "probe index out of range");
        check(refIndex < ref.count() + kAnchorCount, "reference index out of range");
        check(refIndex > lastRef, "codes not in strictly ascending reference order");
        lastRef = refIndex;
    }
    for (std::int32_t i = n; i < capacity; ++i) {
        check(o.codes[static_cast<std::size_t>(i)] == -1, "an entry after the codes is not -1");
    }
    const trel::Point a0{ref.anchors[0], ref.anchors[1]}, a1{ref.anchors[2], ref.anchors[3]},
        a2{ref.anchors[4], ref.anchors[5]};
    if (!trel::normalises(trel::normalisationOf(a0, a1, a2))) {
        check(std::isnan(o.result.score),
              "the reference cannot normalise but the score is a number");
    } else {
        check(n > 0 || (std::isinf(o.result.score) && o.result.score > 0),
              "no pair but the score is not +inf");
    }

    const std::vector<double> refIn = elementArray(ref), probeIn = elementArray(probe);
    const auto at = [](std::size_t record, std::size_t k) { return kRecordSize * record + k; };
    for (std::size_t k = 0; k < refIn.size() / kRecordSize; ++k) {
        check(sameBits(o.refElements[at(k, kValueIndex)], refIn[at(k, kValueIndex)]),
              "a reference value changed");
    }
    for (std::size_t k = 0; k < probeIn.size() / kRecordSize; ++k) {
        check(sameBits(o.probeElements[at(k, kValueIndex)], probeIn[at(k, kValueIndex)]),
              "a probe value changed");
    }
    // The reference is never transformed: its anchors, then its records moved on by three.
    for (std::size_t k = 0; k < kAnchorCount; ++k) {
        for (std::size_t j = 0; j < kAxisEndDoubles; j += 2) {
            check(sameBits(o.refElements[at(k, j)], ref.anchors[2 * k]) &&
                      sameBits(o.refElements[at(k, j + 1)], ref.anchors[2 * k + 1]),
                  "a reference anchor record is not its anchor four times");
            // One point four times, transformed alike.
            check(sameBits(o.probeElements[at(k, j)], o.probeElements[at(k, 0)]) &&
                      sameBits(o.probeElements[at(k, j + 1)], o.probeElements[at(k, 1)]),
                  "a probe anchor record holds different points");
        }
    }
    for (std::size_t r = 0; r < ref.records.size() / kRecordSize; ++r) {
        for (std::size_t j = 0; j < kAxisEndDoubles; ++j) {
            check(sameBits(o.refElements[at(r + kAnchorCount, j)], ref.records[at(r, j)]),
                  "a reference record did not come back as it went in");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HostileBytes in(data, size);
    const trel::MatchSettings settings = trel::fuzz::decodeSettings(in);
    const std::int32_t refCount = static_cast<std::int32_t>(in.byte() % (kMaxReference + 1));
    const std::int32_t probeCount = static_cast<std::int32_t>(in.byte() % (kMaxProbe + 1));
    const std::int32_t spareCodes = in.byte() % 4;
    const Print ref = trel::fuzz::decodePrint(in, refCount, nullptr);
    const Print probe = trel::fuzz::decodePrint(in, probeCount, &ref);
    const std::int32_t capacity = probeCount + kAnchorCount + spareCodes;

    const Outcome first = run(settings, ref, probe, capacity);
    checkOutcome(first, ref, probe);

    const Outcome second = run(settings, ref, probe, capacity);
    check(sameBits(first.result.score, second.result.score) &&
              first.result.pairCount == second.result.pairCount && first.codes == second.codes &&
              sameBits(first.refElements, second.refElements) &&
              sameBits(first.probeElements, second.probeElements),
          "a second run gave different bits");
    return 0;
}
