#include "match/Compare.h"

#include <cstdio>

#include "match/AlignmentScorer.h"
#include "platform/Warning.h"

namespace trel {

namespace {

constexpr char kParameterErrorCaption[] = "Parameter error in Compare::compareTwo";

// The two references as the warning shows them: the low 32 bits of each address, as a signed
// number.
std::int32_t asNumber(const void* p) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

bool Compare::compareTwo(const MatchSettings& settings, FingerPrint& reference, FingerPrint& probe,
                         MatchPair* pairs, std::int32_t* pairCount, const CompareOptions& options,
                         bool* finished) {
    if (pairs == nullptr || pairCount == nullptr) {
        char text[100];
        std::snprintf(text, sizeof text, "Parameter error in Compare::compareTwo   %d  %d\n",
                      asNumber(pairs), asNumber(pairCount));
        platform::showWarning(text, kParameterErrorCaption);
        return false;
    }
    const bool ranToEnd =
        compareWith<AlignmentScorer>(settings, reference, probe, pairs, pairCount, options);
    // A call refused above never gets here, so *finished keeps the caller's value; comparePrints
    // sets its flag to false beforehand.
    if (finished != nullptr) *finished = ranToEnd;
    return true;
}

}  // namespace trel
