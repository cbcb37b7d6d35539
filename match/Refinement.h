// The triplet refinement: every triple of the anchor alignment's pairs is tried as a new
// alignment, and the best-scoring one is kept.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "match/Affine.h"
#include "match/CompareOptions.h"
#include "match/StopCheck.h"
#include "model/AffineTransform.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"

namespace trel {

// Tries every triple A < B < C of pairs[0 .. *pairCount-1], in lexicographic order, as the
// affine transform from the aligned probe's centres to the reference's, applied to the probe
// as it came in. A triple is accepted only when its score is strictly below the best so far
// (initially the probe's own score). On return the probe holds the best alignment and, when a
// triple was accepted, pairs and *pairCount hold its pairs.
// REQUIRES: probe has been scored against reference with these pairs; pairs has room for
// probe.count() entries.
void refineByTriplets(const MatchSettings& settings, FingerPrint& probe,
                      const FingerPrint& reference, MatchPair* pairs, std::int32_t* pairCount,
                      const CompareOptions& options = {});

namespace detail {

// The best triple that one share of a refinement found: the lowest score strictly below the
// one it started from, of equal scores the first in the order of the triples.
struct BestTriple {
    double score;
    bool found = false;
    std::int32_t a = 0, b = 0, c = 0;
    AffineTransform transform{};
    std::vector<MatchPair> pairs;
    std::int32_t count = 0;
    bool stopped = false;  // the share gave up at a stop request or the deadline

    // As a share starts from `start` with room for `room` pairs (the storage kept).
    void reset(double start, std::size_t room) {
        score = start;
        found = false;
        a = b = c = 0;
        transform = AffineTransform{};
        pairs.resize(room);
        count = 0;
        stopped = false;
    }
};

// What a refinement allocates, kept by a caller that refines again and again so that the next
// refinement allocates nothing (on one thread).
struct RefineStorage {
    std::vector<BestTriple> bests;
};

// True iff x beats y in the reduction of the shares: a lower score, or an equal one from an
// earlier triple. Shares never hold a NaN score (it is never strictly lower).
inline bool beats(const BestTriple& x, const BestTriple& y) {
    if (!x.found || !y.found) return x.found && !y.found;
    if (x.score != y.score) return x.score < y.score;
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.c < y.c;
}

// The threads a refinement of `triples` triples over `probeCount` probe elements runs on under
// `options`: at most options.threads (0: the hardware's), one per searchesPerThread searches,
// one per value of A.
unsigned threadsFor(const CompareOptions& options, std::int64_t triples, std::int32_t probeCount,
                    std::int32_t pairCount);

// The lowest score any share has accepted so far, for the others to beat.
class SharedBest {
public:
    explicit SharedBest(double score) : score_(score) {}

    // A score that a triple must stay below to be worth scoring to the end, for a share whose
    // own best is `own`: below own (equal scores keep the earlier triple), and no higher than
    // the lowest of the others. A triple that only ties with another share's best may still be
    // the earlier one, and win: it must stay below the next number up.
    double toBeat(double own) const {
        const double others = score_.load(std::memory_order_relaxed);
        const double above = std::nextafter(others, std::numeric_limits<double>::infinity());
        return above < own ? above : own;
    }
    void offer(double score) {
        double current = score_.load(std::memory_order_relaxed);
        while (score < current &&
               !score_.compare_exchange_weak(current, score, std::memory_order_relaxed)) {
        }
    }

private:
    std::atomic<double> score_;
};

// One share of a refinement: every triple (A, B, C) for each A that `nextA` hands out.
// Gives up, with best.stopped set, once `stop` is due.
template <class Scorer>
void scoreShare(Scorer& scorer, const FingerPrint& probe, const FingerPrint& reference,
                const MatchPair* pairs, std::int32_t k, std::atomic<std::int32_t>& nextA,
                SharedBest& shared, BestTriple& best, StopCheck stop) {
    for (std::int32_t a = nextA.fetch_add(1); a + 2 < k; a = nextA.fetch_add(1)) {
        for (std::int32_t b = a + 1; b + 1 < k; ++b) {
            for (std::int32_t c = b + 1; c < k; ++c) {
                if (stop.due()) {
                    best.stopped = true;
                    return;
                }
                const Point& p1 = probe.getElt(pairs[a].probeIndex).center;
                const Point& p2 = probe.getElt(pairs[b].probeIndex).center;
                const Point& p3 = probe.getElt(pairs[c].probeIndex).center;
                const Point& r1 = reference.getElt(pairs[a].refIndex).center;
                const Point& r2 = reference.getElt(pairs[b].refIndex).center;
                const Point& r3 = reference.getElt(pairs[c].refIndex).center;
                AffineTransform t;
                if (!estimateAffine(p1, p2, p3, r1, r2, r3, &t)) continue;
                // A scoring that cannot beat the best so far may give up part way.
                const double score = scorer.scoreBelow(t, shared.toBeat(best.score));
                // Strictly lower: of equal scores the first triple stays; NaN never wins.
                if (score < best.score) {
                    best.score = score;
                    best.found = true;
                    best.a = a;
                    best.b = b;
                    best.c = c;
                    best.transform = t;
                    best.count = scorer.lastPairs(best.pairs.data());
                    shared.offer(score);
                }
            }
        }
    }
}

}  // namespace detail

// refineByTriplets through `scorer` (a Scorer, match/AlignmentScorer.h), built for this probe
// as it stands now and this reference, with the threads and neighbour lists of `options`.
// Once options.stop or options.deadline is due (each thread looks every StopCheck::kInterval
// triples) it gives up: returns false and leaves probe, pairs and *pairCount as they came in.
// Returns true iff every triple was tried. `storage`, when given, is used and kept for the next
// call instead of storage of the call's own.
// Every thread count gives the serial result to the bit: triples are independent, so shares of
// them (the values of A, handed out in ascending order) run on threads of their own, each with
// a sibling scorer, and the reduction keeps the lowest score, of equal scores the first triple.
template <class Scorer>
bool refineWith(Scorer& scorer, FingerPrint& probe, const FingerPrint& reference, MatchPair* pairs,
                std::int32_t* pairCount, const CompareOptions& options = {},
                detail::RefineStorage* storage = nullptr) {
    // Every triple is scored on the probe as it came in, so a scorer serves any number of them,
    // and the best alignment is the probe under the best triple's transform, applied once at
    // the end.
    const std::int32_t k = *pairCount;
    const std::int64_t k64 = k;
    const std::int64_t triples = k < 3 ? 0 : k64 * (k64 - 1) * (k64 - 2) / 6;
    scorer.expectScorings(triples * probe.count(), options);
    const unsigned threads = detail::threadsFor(options, triples, probe.count(), k);

    // A scoring writes at most one pair per probe element, so buffers of the probe's size can
    // never overflow. Everything is allocated before any thread starts.
    detail::RefineStorage own;
    std::vector<detail::BestTriple>& bests = (storage != nullptr ? storage : &own)->bests;
    bests.resize(threads);
    for (detail::BestTriple& best : bests) {
        best.reset(probe.score, static_cast<std::size_t>(probe.count()));
    }
    std::vector<std::unique_ptr<Scorer>> siblings;
    for (unsigned w = 1; w < threads; ++w) siblings.push_back(scorer.sibling());

    const StopCheck stop(options.stop, options.deadline);
    std::atomic<std::int32_t> nextA{0};
    detail::SharedBest shared(probe.score);
    {
        std::vector<std::jthread> workers;
        if (threads > 1) workers.reserve(threads);
        for (unsigned w = 1; w < threads; ++w) {
            try {
                workers.emplace_back([&, w] {
                    detail::scoreShare(*siblings[w - 1], probe, reference, pairs, k, nextA, shared,
                                       bests[w], stop);
                });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those running, this one too, do the rest
            }
        }
        detail::scoreShare(scorer, probe, reference, pairs, k, nextA, shared, bests[0], stop);
    }  // the workers join here
    for (const detail::BestTriple& share : bests) {
        if (share.stopped) return false;
    }

    const detail::BestTriple* best = &bests[0];
    for (const detail::BestTriple& share : bests) {
        if (detail::beats(share, *best)) best = &share;
    }
    if (best->found) {
        probe.transformAll(&best->transform, scorer.settings());
        probe.score = best->score;
        probe.matchCount = best->count;
        if (best->count != 0) {
            *pairCount = best->count;
            std::copy(best->pairs.begin(), best->pairs.begin() + best->count, pairs);
        }
    }
    return true;
}

}  // namespace trel
