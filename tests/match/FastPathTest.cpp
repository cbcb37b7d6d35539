// The library's fast search against the straightforward reference (tests/reference), bit for
// bit: seeded random compares that reach ties, boundaries, degenerate elements, NaN and
// infinite coordinates, odd settings and wild transforms; then hand-made cases, one group per
// way the fast path could drift from the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "match/Affine.h"
#include "match/AlignmentScorer.h"
#include "match/Refinement.h"
#include "match/Scoring.h"
#include "model/FingerPrint.h"
#include "tests/reference/ReferenceMatcher.h"
#include "tests/support/Bits.h"
#include "tests/support/CompareOutcome.h"
#include "tests/support/Prints.h"
#include "tests/support/RandomPrints.h"

namespace trel {
namespace {

using test::addElement;
using test::addEllipse;
using test::buildPrint;
using test::RandomCompare;
using test::sameBits;

using test::compareBy;
using test::firstDifference;
using test::kInf;
using test::Outcome;
using test::Path;

// One scoring of the probe as it stands after `t`, with an offset, by both paths.
std::string scoringDifference(const RandomCompare& c, const AffineTransform& t,
                              std::int32_t offset) {
    FingerPrint reference = buildPrint(c.reference, c.settings);
    FingerPrint probe = buildPrint(c.probe, c.settings);
    reference.addAnchors();
    probe.addAnchors();
    probe.transformAll(&t, c.settings);
    FingerPrint copy = probe;
    Outcome fast, slow;
    fast.pairs.resize(static_cast<std::size_t>(probe.count()));
    slow.pairs.resize(static_cast<std::size_t>(probe.count()));
    fast.score = scoreAgainst(c.settings, probe, reference, fast.pairs.data(), &fast.count, offset);
    slow.score = reference::scoreAgainst(c.settings, copy, reference, slow.pairs.data(),
                                         &slow.count, offset);
    fast.matchCount = probe.matchCount;
    slow.matchCount = copy.matchCount;
    return firstDifference(fast, slow);
}

// scorer.scoreUnder(t) against a copy of `probe` transformed by t and scored by the reference;
// `pairsFound` receives the reference's pairs.
std::string scoredUnderDifference(AlignmentScorer& scorer, const MatchSettings& settings,
                                  const FingerPrint& probe, const FingerPrint& reference,
                                  const AffineTransform& t,
                                  std::vector<MatchPair>* pairsFound = nullptr) {
    Outcome fast, slow;
    fast.score = scorer.scoreUnder(t);
    fast.pairs.resize(static_cast<std::size_t>(probe.count()));
    fast.count = scorer.lastPairs(fast.pairs.data());
    FingerPrint copy = probe;
    copy.transformAll(&t, settings);
    slow.pairs.resize(static_cast<std::size_t>(probe.count()));
    slow.score =
        reference::scoreAgainst(settings, copy, reference, slow.pairs.data(), &slow.count, -3);
    slow.pairs.resize(static_cast<std::size_t>(slow.count));
    fast.pairs.resize(static_cast<std::size_t>(fast.count));
    if (pairsFound != nullptr) *pairsFound = slow.pairs;
    return firstDifference(fast, slow);
}

// The alignment scorer under a given transform (the probe's elements transformed into its
// scratch storage, duplicates removed only when found) against a transformed copy scored by the
// reference. The whole compares run both paths through that one scorer, so this is where its
// shortcuts are held to the straightforward scoring.
std::string scoreUnderDifference(const MatchSettings& settings, const Print& ref, const Print& prb,
                                 const AffineTransform& t,
                                 std::vector<MatchPair>* pairsFound = nullptr) {
    FingerPrint reference = buildPrint(ref, settings), probe = buildPrint(prb, settings);
    reference.addAnchors();
    probe.addAnchors();
    AlignmentScorer scorer(settings, probe, reference);
    return scoredUnderDifference(scorer, settings, probe, reference, t, pairsFound);
}

// The fast path as shipped, and with its gated parts forced: the neighbour lists and the score
// bound on (and off), the refinement spread over 2 and 3 threads however small.
using Neighbours = CompareOptions::Neighbours;
using Bound = CompareOptions::Bound;
const CompareOptions kFastVariants[] = {
    {},
    {.neighbours = Neighbours::always, .bound = Bound::always},
    {.threads = 2, .searchesPerThread = 1, .neighbours = Neighbours::never, .bound = Bound::never},
    {.threads = 3,
     .searchesPerThread = 1,
     .neighbours = Neighbours::always,
     .bound = Bound::always},
};

void expectSameAsReference(std::uint64_t seed, std::int32_t maxProbe, std::int32_t maxReference) {
    const RandomCompare c = test::randomCompare(seed, maxProbe, maxReference);
    const Outcome slow = compareBy(Path::reference, c.settings, c.reference, c.probe);
    for (std::size_t v = 0; v < std::size(kFastVariants); ++v) {
        const std::string whole = firstDifference(
            compareBy(Path::fast, c.settings, c.reference, c.probe, kFastVariants[v]), slow);
        ASSERT_EQ(whole, "") << "seed " << seed << ", variant " << v << " (" << c.describe() << ")";
    }
    // The scoring alone, under transforms the refinement would not try.
    const AffineTransform transforms[] = {AffineTransform::identity(),
                                          {0.5, -1.25, 3, 2, 0.75, -4},
                                          {1e15, 3e14, -2e15, 7e14, -1e15, 5e13}};
    for (const AffineTransform& t : transforms) {
        for (std::int32_t offset : {-3, 0, 2}) {
            ASSERT_EQ(scoringDifference(c, t, offset), "")
                << "seed " << seed << ", transform a = " << t.a << ", offset " << offset << " ("
                << c.describe() << ")";
        }
        ASSERT_EQ(scoreUnderDifference(c.settings, c.reference, c.probe, t), "")
            << "seed " << seed << ", alignment scorer under transform a = " << t.a << " ("
            << c.describe() << ")";
    }
}

TEST(FastPath, MatchesTheReferenceOnRandomSmallPrints) {
    test::DefaultSettings defaults;
    constexpr std::uint64_t kFirstSeed = 1;
    constexpr std::uint64_t kSeeds = 10000;
    for (std::uint64_t seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) {
        ASSERT_NO_FATAL_FAILURE(expectSameAsReference(seed, 9, 30));
    }
}

// Larger references spread over many cells of the index, with few probe elements.
TEST(FastPath, MatchesTheReferenceOnRandomLargerReferences) {
    test::DefaultSettings defaults;
    constexpr std::uint64_t kFirstSeed = 1000001;
    constexpr std::uint64_t kSeeds = 1000;
    for (std::uint64_t seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) {
        ASSERT_NO_FATAL_FAILURE(expectSameAsReference(seed, 4, 250));
    }
}

// Hand-made cases. Prints use the anchors (0, 0), (100, 0), (0, 100): the longest squared
// anchor side is 20000, so the limit is 20000 x spreadFactor.

// Both prints with their anchors added, the probe in identity alignment, scored by both paths.
struct ScoredBoth {
    Outcome fast, slow;
    std::string difference;

    ScoredBoth(const Print& ref, const Print& prb) {
        FingerPrint reference = buildPrint(ref), probe = buildPrint(prb);
        reference.addAnchors();
        probe.addAnchors();
        FingerPrint copy = probe;
        fast.pairs.resize(static_cast<std::size_t>(probe.count()));
        slow.pairs.resize(static_cast<std::size_t>(probe.count()));
        const MatchSettings& settings = MatchSettings::current();
        fast.score = scoreAgainst(settings, probe, reference, fast.pairs.data(), &fast.count, -3);
        slow.score =
            reference::scoreAgainst(settings, copy, reference, slow.pairs.data(), &slow.count, -3);
        fast.matchCount = probe.matchCount;
        slow.matchCount = copy.matchCount;
        difference = firstDifference(fast, slow);
    }
    // Whether the probe element after the anchors (index 3) was paired.
    bool pairsFirstElement() const {
        for (std::int32_t k = 0; k < slow.count; ++k) {
            if (slow.pairs[static_cast<std::size_t>(k)].probeIndex == 3) return true;
        }
        return false;
    }
};

// One probe element at (40, 40); reference elements at the given offsets from it, all alike.
struct NeighbourCase {
    const char* name;
    std::vector<std::array<double, 2>> offsets;
    double spreadFactor, ratioTestFactor;
    bool paired;
};

const NeighbourCase kNeighbourCases[] = {
    // Limit 10. Best 9; a second at 12.25 lies beyond the limit yet below 1.5 x 9 = 13.5: it
    // must still fail the ratio test. At 13.69 it no longer does.
    {"second_beyond_limit_fails_ratio_test", {{3, 0}, {-3.5, 0}}, 0.0005, 1.5, false},
    {"second_beyond_ratio_bound_passes", {{3, 0}, {-3.7, 0}}, 0.0005, 1.5, true},
    // A lone candidate exactly at squared distance 1e9 (31600^2 + 1200^2) is never taken, even
    // under a limit of 2e10; just inside it is.
    {"candidate_at_1e9_never_taken", {{31600, 1200}}, 1e6, 1.0, false},
    {"candidate_inside_1e9_taken", {{31599, 1200}}, 1e6, 1.0, true},
    // The limit is strict, the ratio test passes on equality: best 4, second 9, 2.25 x 4 = 9.
    {"best_at_limit_not_paired", {{2, 0}}, 0.0002, 1.5, false},
    {"ratio_test_equality_passes", {{2, 0}, {0, -3}}, 0.01, 2.25, true},
    {"ratio_test_just_above_fails", {{2, 0}, {0, -3}}, 0.01, 2.2500001, false},
    // Two candidates at one distance: a tie fails a ratio test above 1 and passes one of 1.
    {"tie_fails_ratio_test_above_one", {{6, 0}, {-6, 0}}, 0.01, 1.5, false},
    {"tie_passes_ratio_test_of_one", {{6, 0}, {-6, 0}}, 0.01, 1.0, true},
};

class FastPathNeighbours : public testing::TestWithParam<NeighbourCase> {};

TEST_P(FastPathNeighbours, DecidesAsTheReference) {
    test::DefaultSettings defaults;
    const NeighbourCase& c = GetParam();
    MatchSettings::current().mode = 2;
    MatchSettings::current().spreadFactor = c.spreadFactor;
    MatchSettings::current().ratioTestFactor = c.ratioTestFactor;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    // Fillers of another size (never compatible) spread the reference over many cells.
    for (int k = 0; k < 40; ++k)
        addEllipse(reference, 200.0 + 9 * (k % 8), 200.0 + 9 * (k / 8), 20, 10, 0);
    for (const auto& o : c.offsets) addEllipse(reference, 40 + o[0], 40 + o[1], 6, 2, 0);
    addEllipse(probe, 40, 40, 6, 2, 0);
    const ScoredBoth s(reference, probe);
    EXPECT_EQ(s.difference, "");
    EXPECT_EQ(s.pairsFirstElement(), c.paired);
}

INSTANTIATE_TEST_SUITE_P(Cases, FastPathNeighbours, testing::ValuesIn(kNeighbourCases),
                         test::CaseName{});

TEST(FastPath, TieGoesToTheLowerIndexWhereverItLies) {
    // The equidistant pair sits at the ends of the reference (indices 3 and 44), so the search
    // meets them in cells far apart in index order; with a ratio test of 1 the lower wins.
    test::DefaultSettings defaults;
    MatchSettings::current().mode = 2;
    MatchSettings::current().ratioTestFactor = 1.0;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    addEllipse(reference, 47, 40, 6, 2, 0);
    for (int k = 0; k < 40; ++k)
        addEllipse(reference, 5.0 + 11 * (k % 8), 60.0 + 7 * (k / 8), 6, 2, 0);
    addEllipse(reference, 33, 40, 6, 2, 0);
    addEllipse(probe, 40, 40, 6, 2, 0);
    const ScoredBoth s(reference, probe);
    EXPECT_EQ(s.difference, "");
    ASSERT_EQ(s.fast.count, 4);
    EXPECT_EQ(s.fast.pairs[3].refIndex, 3);
}

TEST(FastPath, DuplicateRemovalLeavesTheSameBufferPastTheCount) {
    // Both probe elements pair with X; the removal leaves a stale entry behind the count, and
    // the caller's buffer must hold the same one as the reference leaves.
    test::DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    addEllipse(reference, 50, 50, 10, 4, 0);
    addEllipse(probe, 52, 50, 10, 4, 36);
    addEllipse(probe, 49, 50, 10, 4, 36);
    const ScoredBoth s(reference, probe);
    EXPECT_EQ(s.difference, "");
    ASSERT_EQ(s.slow.count, 4);
    EXPECT_EQ(s.fast.pairs[4].refIndex, 3);  // the stale entry is a real pair, not a default
    // The refinement's scorer, which removes duplicates only when it finds some.
    EXPECT_EQ(scoreUnderDifference(MatchSettings::current(), reference, probe,
                                   AffineTransform::identity()),
              "");
}

TEST(FastPath, ShapesTheTransformedElementAfresh) {
    // A shift of 1e17 rounds the first-axis ends x = 1 and x = 3 onto one value: the element
    // turns degenerate under the transform (its centre, the midpoint of the transformed ends,
    // with them) and must then pair like an anchor, with the degenerate reference element. So
    // does probe anchor 0, moved onto the same point; of the two equal pairs the later stays.
    test::DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    addElement(probe, {1, 0, 3, 0, 2, -1, 2, 1});
    addElement(reference, {1e17, 0, 1e17, 0, 1e17, 0, 1e17, 0});
    const AffineTransform shift{1, 0, 1e17, 0, 1, 0};
    FingerPrint check = buildPrint(probe);
    check.transformAll(&shift, MatchSettings::current());
    ASSERT_TRUE(check.elts[0].isDegenerate());
    std::vector<MatchPair> pairs;
    EXPECT_EQ(scoreUnderDifference(MatchSettings::current(), reference, probe, shift, &pairs), "");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].probeIndex, 3);
    EXPECT_EQ(pairs[0].refIndex, 3);
}

TEST(FastPath, WildTransformsAndNonFiniteCentres) {
    // Triples whose probe centres nearly coincide give transforms of 1e15 and more; centres
    // with an infinite coordinate give NaN transforms and centres. The pairs are handed to the
    // refinement directly, so that every such triple gets tried.
    test::DefaultSettings defaults;
    MatchSettings::current().mode = 2;
    Print reference = test::blankPrint(), probe = test::blankPrint();
    for (int k = 0; k < 12; ++k) addEllipse(reference, 10.0 + 7 * k, 20.0 + 5 * (k % 3), 6, 2, 0);
    addEllipse(probe, 1, 1, 6, 2, 0);
    addEllipse(probe, 1, 1, 6, 2, 0);
    addEllipse(probe, 5, 2, 6, 2, 0);
    addEllipse(probe, 30, 25, 6, 2, 0);
    addElement(probe, {kInf, 0, 1, 0, 0, 0, 1, 1});
    AffineTransform wild;
    ASSERT_TRUE(estimateAffine({1, 1}, {1, 1}, {5, 2}, {10, 20}, {17, 25}, {24, 30}, &wild));
    ASSERT_GT(std::fabs(wild.a), 1e15);

    FingerPrint fastReference = buildPrint(reference), fastProbe = buildPrint(probe);
    fastReference.addAnchors();
    fastProbe.addAnchors();
    FingerPrint slowReference = fastReference, slowProbe = fastProbe;
    fastProbe.score = slowProbe.score = 1e300;  // any finite score can be beaten
    std::vector<MatchPair> fastPairs, slowPairs;
    for (std::int32_t k = 0; k < 5; ++k) fastPairs.push_back({3 + k, 3 + 2 * k, 0.0});
    slowPairs = fastPairs;
    std::int32_t fastCount = 5, slowCount = 5;
    fastPairs.resize(static_cast<std::size_t>(fastProbe.count()));
    slowPairs.resize(fastPairs.size());
    refineByTriplets(MatchSettings::current(), fastProbe, fastReference, fastPairs.data(),
                     &fastCount);
    reference::refineByTriplets(MatchSettings::current(), slowProbe, slowReference,
                                slowPairs.data(), &slowCount);
    const Outcome fast{fastPairs,          fastCount,       fastProbe.elts,
                       fastReference.elts, fastProbe.score, fastProbe.matchCount};
    const Outcome slow{slowPairs,          slowCount,       slowProbe.elts,
                       slowReference.elts, slowProbe.score, slowProbe.matchCount};
    EXPECT_EQ(firstDifference(fast, slow), "");
}

// One scorer through a sequence of alignments with the neighbour lists forced on, so that each
// probe element starts from its partner of the alignment before: hints that settle, a hint that
// stays put but turns incompatible (the first element turned or grown about its own centre),
// and hints left to centres that are no longer finite, under a NaN limit and a finite one.
TEST(FastPath, StartsFromTheLastPartnerWhateverBecameOfIt) {
    test::DefaultSettings defaults;
    MatchSettings& settings = MatchSettings::current();
    settings.mode = 1;  // orientations too
    Print reference = test::blankPrint(), probe = test::blankPrint();
    for (int k = 0; k < 25; ++k) {
        const double x = 20.0 + 15 * (k % 5), y = 20.0 + 15 * (k / 5);
        addEllipse(reference, x + 0.4, y - 0.3, 8, 3, 20.0 * k);
        addEllipse(probe, x, y, 8, 3, 20.0 * k);
    }
    FingerPrint fastReference = buildPrint(reference, settings);
    FingerPrint fastProbe = buildPrint(probe, settings);
    fastReference.addAnchors();
    fastProbe.addAnchors();
    AlignmentScorer scorer(settings, fastProbe, fastReference);
    scorer.expectScorings(0, {.neighbours = Neighbours::always});

    // About the first element's centre (20, 20): turned by 60 degrees, past maxAngleDiff, and
    // grown 2.5 times, past minAreaRatio.
    const double c = std::cos(kPi / 3), s = std::sin(kPi / 3);
    const AffineTransform turned{c, -s, 20 - 20 * c + 20 * s, s, c, 20 - 20 * s - 20 * c};
    const AffineTransform grown{2.5, 0, -30, 0, 2.5, -30};
    const double nan = test::kNaN;
    struct Step {
        const char* name;
        AffineTransform t;
        bool pairsFirst;  // the first element after the anchors (index 3)
    } steps[] = {
        {"identity", AffineTransform::identity(), true},
        {"shifted", {1, 0, 0.3, 0, 1, -0.2}, true},
        {"turned", turned, false},
        {"identity_again", AffineTransform::identity(), true},
        {"grown", grown, false},
        {"identity_once_more", AffineTransform::identity(), true},
        {"nan", {nan, 0, 0, 0, 1, 0}, false},
        {"infinite", {kInf, 0, 0, 0, 1, 0}, false},
        // The anchors' limit stays infinite, not NaN, while every element's centre overflows.
        {"overflowing", {1e307, 0, 0, 0, 1e307, 0}, false},
        {"identity_at_last", AffineTransform::identity(), true},
    };
    for (const Step& step : steps) {
        std::vector<MatchPair> pairs;
        ASSERT_EQ(scoredUnderDifference(scorer, settings, fastProbe, fastReference, step.t, &pairs),
                  "")
            << step.name;
        const bool pairsFirst = std::any_of(pairs.begin(), pairs.end(),
                                            [](const MatchPair& p) { return p.probeIndex == 3; });
        EXPECT_EQ(pairsFirst, step.pairsFirst) << step.name;
    }
}

// Prints whose best triples tie, for the refinement spread over threads. Group g holds four
// probe elements and their four reference partners: the probe elements sit on the same four
// centres in every group (a triple with two pairs on one centre admits no transform), the
// partners 1024 units further right and up with every group, and each group's elements are
// twice as large as the last one's. A triple of one group's pairs is that group's translation,
// exactly (coordinates of 0 and 64 keep the solver exact), and pairs just the group's own four
// elements, at distance 0: score 0, for every such triple. Any other triple distorts the probe
// and scores above 0. `broken` makes one element of group 0 too large to pair, so that group's
// triples lose.
struct TieCase {
    Print reference, probe;
    std::vector<MatchPair> pairs;
    std::vector<std::array<std::int32_t, 3>> tied;  // the triples of the unbroken groups

    TieCase(int groups, bool broken) {
        probe.anchors = {-5000, 0, -4936, 0, -5000, 64};
        reference.anchors = {0, -9000, 64, -9000, 0, -8936};
        const double centres[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
        for (int g = 0; g < groups; ++g) {
            const double size = std::pow(2.0, g), shift = 1024.0 * (g + 1);
            for (int i = 0; i < 4; ++i) {
                const double grown = broken && g == 0 && i == 3 ? 3.0 : 1.0;
                addEllipse(probe, centres[i][0], centres[i][1], 8 * size * grown, 4 * size, 0);
                addEllipse(reference, centres[i][0] + shift, centres[i][1] + shift, 8 * size,
                           4 * size, 0);
                const std::int32_t index = 3 + 4 * g + i;
                pairs.push_back({index, index, 0.0});
            }
            if (broken && g == 0) continue;
            const std::int32_t first = 4 * g;
            tied.insert(tied.end(), {{first, first + 1, first + 2},
                                     {first, first + 1, first + 3},
                                     {first, first + 2, first + 3},
                                     {first + 1, first + 2, first + 3}});
        }
    }
};

// The triples of a tie case that score lowest, in the refinement's order, and that score.
std::vector<std::array<std::int32_t, 3>> lowestTriples(const TieCase& t, double* lowest) {
    const MatchSettings& settings = MatchSettings::current();
    FingerPrint reference = buildPrint(t.reference), probe = buildPrint(t.probe);
    reference.addAnchors();
    probe.addAnchors();
    AlignmentScorer scorer(settings, probe, reference);
    std::vector<std::array<std::int32_t, 3>> found;
    *lowest = kInf;
    // The centres of pair n's probe and reference elements.
    auto from = [&](std::int32_t n) {
        return probe.elts[static_cast<std::size_t>(t.pairs[static_cast<std::size_t>(n)].probeIndex)]
            .center;
    };
    auto to = [&](std::int32_t n) {
        return reference
            .elts[static_cast<std::size_t>(t.pairs[static_cast<std::size_t>(n)].refIndex)]
            .center;
    };
    const std::int32_t k = static_cast<std::int32_t>(t.pairs.size());
    for (std::int32_t a = 0; a < k; ++a) {
        for (std::int32_t b = a + 1; b < k; ++b) {
            for (std::int32_t c = b + 1; c < k; ++c) {
                AffineTransform tr;
                if (!estimateAffine(from(a), from(b), from(c), to(a), to(b), to(c), &tr)) {
                    continue;
                }
                const double score = scorer.scoreUnder(tr);
                if (score < *lowest) {
                    found.clear();
                    *lowest = score;
                }
                if (score == *lowest) found.push_back({a, b, c});
            }
        }
    }
    return found;
}

// The refinement of a tie case on `threads` threads, and how it differs from the oracle's.
std::string refinementDifference(const TieCase& t, unsigned threads, Outcome* result) {
    const MatchSettings& settings = MatchSettings::current();
    FingerPrint fastReference = buildPrint(t.reference), fastProbe = buildPrint(t.probe);
    fastReference.addAnchors();
    fastProbe.addAnchors();
    FingerPrint slowReference = fastReference, slowProbe = fastProbe;
    fastProbe.score = slowProbe.score = 1e300;  // any finite score can be beaten
    std::vector<MatchPair> fastPairs = t.pairs, slowPairs = t.pairs;
    std::int32_t fastCount = static_cast<std::int32_t>(t.pairs.size()), slowCount = fastCount;
    fastPairs.resize(static_cast<std::size_t>(fastProbe.count()));
    slowPairs.resize(fastPairs.size());
    refineByTriplets(settings, fastProbe, fastReference, fastPairs.data(), &fastCount,
                     {.threads = threads, .searchesPerThread = 1});
    reference::refineByTriplets(settings, slowProbe, slowReference, slowPairs.data(), &slowCount);
    *result = {fastPairs,          fastCount,       fastProbe.elts,
               fastReference.elts, fastProbe.score, fastProbe.matchCount};
    const Outcome slow{slowPairs,          slowCount,       slowProbe.elts,
                       slowReference.elts, slowProbe.score, slowProbe.matchCount};
    return firstDifference(*result, slow);
}

// A share may give up on a triple that cannot beat its own best, or that would lose to another
// share's: a tie with another share's best may still be the earlier triple, and win.
TEST(FastPath, SharesGiveUpOnlyOnTriplesThatCannotWin) {
    detail::SharedBest shared(kInf);
    EXPECT_EQ(shared.toBeat(7.0), 7.0);
    shared.offer(5.0);
    shared.offer(6.0);  // only lower scores count
    EXPECT_EQ(shared.toBeat(7.0), std::nextafter(5.0, kInf));
    EXPECT_EQ(shared.toBeat(5.0), 5.0);
    detail::SharedBest unscored(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(unscored.toBeat(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FastPath, ParallelRefinementKeepsTheFirstOfTiedTriples) {
    test::DefaultSettings defaults;
    MatchSettings::current().mode = 2;
    struct Case {
        const char* name;
        int groups;
        bool broken;
        std::int32_t winner;  // the group whose partners win
    };
    const Case cases[] = {
        // Ties from the first triple of the order to the last.
        {"first_and_last", 2, false, 0},
        // Ties only among the later groups, in the last shares of the order.
        {"at_the_end", 3, true, 1},
    };
    for (const Case& c : cases) {
        const TieCase t(c.groups, c.broken);
        double lowest = 0;
        ASSERT_EQ(lowestTriples(t, &lowest), t.tied) << c.name;
        ASSERT_TRUE(sameBits(lowest, 0.0)) << c.name;
        for (unsigned threads : {1u, 2u, 3u, 4u, 16u}) {
            Outcome fast;
            EXPECT_EQ(refinementDifference(t, threads, &fast), "") << c.name << ", " << threads;
            EXPECT_TRUE(sameBits(fast.score, lowest)) << c.name << ", " << threads;
            // The winning group's elements sit on their partners' centres.
            const std::size_t first = static_cast<std::size_t>(3 + 4 * c.winner);
            EXPECT_EQ(fast.probe[first].center.x, fast.reference[first].center.x)
                << c.name << ", " << threads;
            EXPECT_EQ(fast.probe[first].center.y, fast.reference[first].center.y)
                << c.name << ", " << threads;
        }
    }
}

TEST(FastPath, WinningTripleLeavesTheProbeAsTheReferenceDoes) {
    // A probe with the reference's elements but anchors measured 2.2 off: the anchor alignment
    // moves every element off its partner, a triple of element pairs puts them back, and the
    // probe comes out under that triple's transform, bit for bit.
    test::DefaultSettings defaults;
    MatchSettings::current().mode = 1;
    RandomCompare c;
    c.settings = MatchSettings::current();
    c.reference.anchors = {0, 0, 100, 0, 0, 100};
    c.probe.anchors = {2, -1, 102, -1, 2, 99};
    Print elements = test::blankPrint();
    for (int k = 0; k < 8; ++k)
        addEllipse(elements, 12.0 + 11 * k, 15.0 + 9 * ((k * 5) % 8), 8, 3, 20.0 * k);
    c.reference.records = elements.records;
    c.probe.records = elements.records;
    const Outcome fast = compareBy(Path::fast, c.settings, c.reference, c.probe);
    const Outcome slow = compareBy(Path::reference, c.settings, c.reference, c.probe);
    EXPECT_EQ(firstDifference(fast, slow), "");
    // A triple won: the result beats the anchor alignment's score.
    FingerPrint reference = buildPrint(c.reference, c.settings);
    FingerPrint probe = buildPrint(c.probe, c.settings);
    reference.addAnchors();
    probe.addAnchors();
    std::vector<MatchPair> pairs(static_cast<std::size_t>(probe.count()));
    std::int32_t count = 0;
    const double anchorScore =
        reference::scoreAgainst(c.settings, probe, reference, pairs.data(), &count, -3);
    EXPECT_LT(slow.score, anchorScore);
}

}  // namespace
}  // namespace trel
