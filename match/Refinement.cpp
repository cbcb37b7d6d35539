/*
 * Caps the thread count by the work at hand and runs the refineWith template on an AlignmentScorer
 * built for the incoming probe.
 */
#include "match/Refinement.h"

#include <algorithm>
#include <thread>

#include "match/AlignmentScorer.h"

namespace trel {

namespace detail {

unsigned threadsFor(const CompareOptions& options, std::int64_t triples, std::int32_t probeCount,
                    std::int32_t pairCount) {
    unsigned threads = options.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t searches = triples * probeCount;
    // Both floors of 1 matter: the inner prevents division by zero, the outer keeps the calling
    // thread's share.
    const std::int64_t repaid =
        std::max<std::int64_t>(1, searches / std::max<long long>(options.searchesPerThread, 1));
    // A stops at pairCount - 3, so 5 pairs give 3 shares; fewer than 3 pairs still give 1.
    const std::int64_t shares = std::max(1, pairCount - 2);
    return static_cast<unsigned>(std::min({static_cast<std::int64_t>(threads), repaid, shares}));
}

}  // namespace detail

void refineByTriplets(const MatchSettings& settings, FingerPrint& probe,
                      const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount,
                      const CompareOptions& options) {
    AlignmentScorer scorer(settings, probe, reference);
    refineWith(scorer, probe, reference, pairs, pairCount, options);
}

}  // namespace trel
