#include "jni/CompareArguments.h"

#include "model/PairCode.h"
#include "model/Print.h"

namespace trel::jni {

namespace {

std::string str(std::int64_t n) {
    return std::to_string(n);
}

std::optional<std::string> checkAnchors(const char* name, std::int64_t length) {
    const std::string need = "needs at least " + str(kAnchorDoubles);
    if (length == kNullArray) return std::string(name) + " is null, " + need + " doubles";
    if (length < kAnchorDoubles) {
        return std::string(name) + " holds " + str(length) + " doubles, " + need;
    }
    return std::nullopt;
}

std::optional<std::string> checkCount(const char* name, std::int32_t count) {
    if (count < 0) return std::string(name) + " is " + str(count) + ", needs 0 or more";
    return std::nullopt;
}

// The write-back fills count + 3 records, anchors first: writeBackSize(count), here in 64 bits
// on every platform, because 9 * (count + 3) overflows 32 bits for counts above 238609291.
std::optional<std::string> checkElements(const char* name, std::int64_t length,
                                         const char* countName, std::int32_t count) {
    const std::int64_t needed = kRecordSize * (std::int64_t{count} + kAnchorCount);
    const std::string need = "needs at least " + str(needed) + " doubles (" + str(kRecordSize) +
                             " x (" + countName + " + " + str(kAnchorCount) + ") for " + countName +
                             " " + str(count) + ")";
    if (length == kNullArray) return std::string(name) + " is null, " + need;
    if (length < needed) return std::string(name) + " holds " + str(length) + " doubles, " + need;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> refusalReason(const CompareArguments& a) {
    if (auto reason = checkAnchors("refAnchors", a.refAnchors)) return reason;
    if (auto reason = checkCount("refCount", a.refCount)) return reason;
    // A pair code decodes only while refIndex < kPairCodeBase, and the reference's indices run
    // up to refCount + 2.
    if (a.refCount > kMaxReferenceElements) {
        return "refCount is " + str(a.refCount) + ", needs at most " + str(kMaxReferenceElements) +
               " for the pair codes to decode";
    }
    if (auto reason = checkElements("refElements", a.refElements, "refCount", a.refCount)) {
        return reason;
    }
    if (auto reason = checkAnchors("probeAnchors", a.probeAnchors)) return reason;
    if (auto reason = checkCount("probeCount", a.probeCount)) return reason;
    // Beyond this the codes of the probe's last elements no longer fit in 32 bits.
    if (a.probeCount > kMaxProbeElements) {
        return "probeCount is " + str(a.probeCount) + ", needs at most " + str(kMaxProbeElements) +
               " for the pair codes to fit in 32 bits";
    }
    if (auto reason = checkElements("probeElements", a.probeElements, "probeCount", a.probeCount)) {
        return reason;
    }
    // The scoring may find one pair per probe element, anchors included.
    const std::int64_t neededCodes = std::int64_t{a.probeCount} + kAnchorCount;
    const std::string need = "needs at least " + str(neededCodes) + " entries (probeCount + " +
                             str(kAnchorCount) + " for probeCount " + str(a.probeCount) + ")";
    if (a.pairCodes == kNullArray) return "pairCodes is null, " + need;
    if (a.pairCodes < neededCodes) {
        return "pairCodes holds " + str(a.pairCodes) + " entries, " + need;
    }
    return std::nullopt;
}

}  // namespace trel::jni
