#include "match/Refinement.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "match/Affine.h"
#include "match/AlignmentScorer.h"

namespace trel {

namespace {

// Neighbours listed per reference element.
constexpr std::int32_t kNeighbours = 8;

// Whether lists of neighbours repay their building: they cost about as much as a few searches
// per reference element, and each scoring makes one search per probe element.
bool neighbourListsPay(std::int64_t searches, std::int32_t referenceCount) {
    return searches >= 64 * static_cast<std::int64_t>(referenceCount);
}

// The best triple that one share of the refinement found: the lowest score strictly below the
// one it started from, of equal scores the first in the order of the triples.
struct Best {
    double score;
    bool found = false;
    std::int32_t a = 0, b = 0, c = 0;
    AffineTransform transform{};
    std::vector<MatchPair> pairs;
    std::int32_t count = 0;
};

// True iff x beats y in the reduction: a lower score, or an equal one from an earlier triple.
bool beats(const Best& x, const Best& y) {
    if (!y.found) return x.found;
    if (!x.found) return false;
    if (x.score != y.score) return x.score < y.score;
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.c < y.c;
}

// One share of the refinement: every triple (A, B, C) for each A taken from `nextA`, in the
// order the counter hands them out (ascending).
void scoreShare(AlignmentScorer& scorer, const FingerPrint& probe, const FingerPrint& reference,
                const MatchPair* pairs, std::int32_t k, std::atomic<std::int32_t>& nextA,
                Best& best) {
    for (std::int32_t a = nextA.fetch_add(1); a + 2 < k; a = nextA.fetch_add(1)) {
        for (std::int32_t b = a + 1; b + 1 < k; ++b) {
            for (std::int32_t c = b + 1; c < k; ++c) {
                const Point& p1 = probe.getElt(pairs[a].probeIndex).center;
                const Point& p2 = probe.getElt(pairs[b].probeIndex).center;
                const Point& p3 = probe.getElt(pairs[c].probeIndex).center;
                const Point& r1 = reference.getElt(pairs[a].refIndex).center;
                const Point& r2 = reference.getElt(pairs[b].refIndex).center;
                const Point& r3 = reference.getElt(pairs[c].refIndex).center;
                AffineTransform t;
                if (!estimateAffine(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, r1.x, r1.y, r2.x, r2.y,
                                    r3.x, r3.y, &t)) {
                    continue;
                }
                const double score = scorer.scoreUnder(t);
                // Strictly lower: of equal scores the first triple stays; NaN never wins.
                if (score < best.score) {
                    best.score = score;
                    best.found = true;
                    best.a = a;
                    best.b = b;
                    best.c = c;
                    best.transform = t;
                    best.count = scorer.lastPairs(best.pairs.data());
                }
            }
        }
    }
}

// The threads a refinement of `triples` over `probeCount` elements gets under `options`.
unsigned threadsFor(const CompareOptions& options, std::int64_t triples, std::int32_t probeCount,
                    std::int32_t k) {
    unsigned threads = options.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t searches = triples * probeCount;
    const std::int64_t repaid =
        std::max<std::int64_t>(1, searches / std::max(options.searchesPerThread, 1LL));
    // Never more than there are values of A to hand out.
    const std::int64_t shares = std::max<std::int32_t>(1, k - 2);
    return static_cast<unsigned>(std::min({static_cast<std::int64_t>(threads), repaid, shares}));
}

}  // namespace

void refineByTriplets(FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                      std::int32_t* pairCount) {
    AlignmentScorer scorer(probe, reference);
    refineByTriplets(scorer, probe, reference, pairs, pairCount);
}

void refineByTriplets(AlignmentScorer& scorer, FingerPrint& probe, const FingerPrint& reference,
                      MatchPair* pairs, std::int32_t* pairCount, const CompareOptions& options) {
    // Every triple is scored on the probe as it came in, so a scorer serves any number of them,
    // and the best alignment is the probe under the best triple's transform, applied once at
    // the end. Triples are independent: shares of them may run on several threads, each with
    // a scorer of its own over the one index, and the reduction below picks what the serial
    // order would have kept.
    const std::int32_t k = *pairCount;
    const std::int64_t k64 = k;
    const std::int64_t triples = k < 3 ? 0 : k64 * (k64 - 1) * (k64 - 2) / 6;
    const bool lists = options.neighbours == CompareOptions::Neighbours::always ||
                       (options.neighbours == CompareOptions::Neighbours::whenWorthIt &&
                        neighbourListsPay(triples * probe.count(), reference.count()));
    if (lists && scorer.neighbourLists() == nullptr) scorer.listNeighbours(kNeighbours);

    const unsigned threads = threadsFor(options, triples, probe.count(), k);
    // A scoring writes at most one pair per probe element, so buffers of the probe's size can
    // never overflow. Everything is allocated here, before any thread starts.
    std::vector<Best> bests(threads);
    for (Best& best : bests) {
        best.score = probe.score;
        best.pairs.resize(static_cast<std::size_t>(probe.count()));
    }
    std::vector<std::unique_ptr<AlignmentScorer>> scorers;
    for (unsigned w = 1; w < threads; ++w) {
        scorers.push_back(std::make_unique<AlignmentScorer>(
            probe, reference, scorer.index(), scorer.neighbourLists(), scorer.settings()));
    }

    std::atomic<std::int32_t> nextA{0};
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (unsigned w = 1; w < threads; ++w) {
            try {
                workers.emplace_back([&, w] {
                    scoreShare(*scorers[w - 1], probe, reference, pairs, k, nextA, bests[w]);
                });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the others, this one included, do the rest
            }
        }
        scoreShare(scorer, probe, reference, pairs, k, nextA, bests[0]);
    }  // the workers join here

    const Best* best = &bests[0];
    for (const Best& other : bests) {
        if (beats(other, *best)) best = &other;
    }
    if (best->found) {
        probe.transformAll(&best->transform);
        probe.score = best->score;
        probe.matchCount = best->count;
    }
    if (best->found && best->count != 0) {
        *pairCount = best->count;
        std::copy(best->pairs.begin(), best->pairs.begin() + best->count, pairs);
    }
}

}  // namespace trel
