#include "render/AlignedMatch.h"

#include "match/CompareArrays.h"

namespace trel {
namespace {

// The records and room for the three anchor records of the write-back.
std::vector<double> writeBackArray(PrintView print) {
    std::vector<double> out(print.records,
                            print.records + 9 * static_cast<std::size_t>(print.count));
    out.resize(out.size() + 27, 0.0);
    return out;
}

}  // namespace

AlignedMatch alignMatch(const MatchSettings& settings, PrintView reference, PrintView probe) {
    AlignedMatch match{writeBackArray(reference), writeBackArray(probe), {}, 0.0};
    // The scoring pairs each probe element, anchors included, at most once.
    match.pairCodes.assign(static_cast<std::size_t>(probe.count) + 3, -1);
    const CompareResult result =
        compareArrays(settings, {reference.anchors, reference.count, match.reference.data()},
                      {probe.anchors, probe.count, match.probe.data()}, match.pairCodes.data(),
                      static_cast<std::int32_t>(match.pairCodes.size()));
    match.pairCodes.resize(static_cast<std::size_t>(result.pairCount));
    match.score = result.score;
    return match;
}

}  // namespace trel
