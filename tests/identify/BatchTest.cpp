// The rows of a batch: the cut to the best N, one row per individual by its best encounter,
// the margin at its edges, the new-individual decision, and the probe warnings; the batch
// itself: probe after probe, each as a ranking of its own, the progress over the whole batch,
// and a stop between probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stop_token>
#include <vector>

#include "identify/Batch.h"
#include "identify/ProbeWarnings.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"

namespace trel::identify {
namespace {

using test::kInf;
using test::kNaN;

// A ranking, best first, of the catalogue positions with these scores.
std::vector<RankEntry> ranking(const std::vector<std::pair<std::size_t, double>>& entries) {
    std::vector<RankEntry> out;
    for (const auto& [index, score] : entries) out.push_back({index, score, 3, {0, 1001, 2002}});
    return out;
}

std::vector<std::size_t> indices(const ProbeRows& rows) {
    std::vector<std::size_t> out;
    for (const RankEntry& e : rows.rows) out.push_back(e.referenceIndex);
    return out;
}

TEST(BatchRows, ByIndividualKeepsEachIndividualsBestEncounterInRankOrder) {
    // Catalogue positions 0..5 of individuals 7, 7, 8, 9, 8, 9.
    const std::vector<std::size_t> individualOf = {7, 7, 8, 9, 8, 9};
    const auto ranked = ranking({{1, 0.5}, {4, 2.0}, {0, 3.0}, {5, 4.0}, {2, 5.0}, {3, 6.0}});
    RowOptions options;
    options.top = 0;
    options.byIndividual = true;
    const ProbeRows rows = rowsOf(ranked, individualOf, options);
    EXPECT_EQ(indices(rows), (std::vector<std::size_t>{1, 4, 5}));
    EXPECT_EQ(rows.margin, 2.0 / 0.5);

    options.byIndividual = false;
    options.top = 2;
    const ProbeRows cut = rowsOf(ranked, individualOf, options);
    EXPECT_EQ(indices(cut), (std::vector<std::size_t>{1, 4}));
    // The margin is taken before the cut, so --top 1 keeps it.
    options.top = 1;
    EXPECT_EQ(rowsOf(ranked, individualOf, options).margin, 2.0 / 0.5);
}

TEST(BatchRows, ByIndividualUnlessAskedOtherwise) {
    EXPECT_TRUE(RowOptions{}.byIndividual);
    // Where every individual has one encounter, the two rankings are the same rows.
    const std::vector<std::size_t> alone = {4, 3, 2, 1, 0};
    const auto ranked = ranking({{2, 1.0}, {0, 2.0}, {4, 2.0}, {1, kInf}, {3, kNaN}});
    RowOptions byEncounter;
    byEncounter.byIndividual = false;
    const ProbeRows a = rowsOf(ranked, alone, RowOptions{});
    const ProbeRows b = rowsOf(ranked, alone, byEncounter);
    EXPECT_EQ(indices(a), indices(b));
    EXPECT_EQ(a.margin, b.margin);
}

TEST(BatchRows, MarginIsAgainstTheBestOtherIndividualEitherWay) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, double>> ranked;
        std::optional<double> margin;
    };
    // Catalogue positions 0..2 show individual 0, 3 and 4 individuals 1 and 2.
    const std::vector<std::size_t> individualOf = {0, 0, 0, 1, 2};
    const std::vector<Case> cases = {
        {"the best's second photograph next", {{0, 1.0}, {1, 1.5}, {3, 4.0}, {4, 5.0}}, 4.0},
        {"all the best's photographs first", {{1, 2.0}, {0, 3.0}, {2, 3.5}, {4, 9.0}}, 4.5},
        {"another individual next", {{3, 1.0}, {4, 2.0}, {0, 3.0}}, 2.0},
        {"another individual after the best's second",
         {{3, 1.0}, {0, 2.0}, {1, 2.5}, {4, 3.0}},
         2.0},
        {"no other individual", {{0, 1.0}, {2, 2.0}, {1, 3.0}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool byIndividual : {true, false}) {
            RowOptions options;
            options.byIndividual = byIndividual;
            options.top = 1;
            EXPECT_EQ(rowsOf(ranking(c.ranked), individualOf, options).margin, c.margin)
                << (byIndividual ? "by individual" : "by encounter");
        }
    }
}

TEST(BatchRows, MarginAtItsEdges) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, double>> ranked;
        std::optional<double> margin;  // nullopt: unset; NaN compared as NaN
    };
    const std::vector<std::size_t> individualOf = {0, 1, 2};
    const std::vector<Case> cases = {
        {"one candidate", {{0, 1.0}}, std::nullopt},
        {"none", {}, std::nullopt},
        {"a perfect best", {{0, 0.0}, {1, 3.0}}, kInf},
        {"two perfect", {{0, 0.0}, {1, 0.0}}, kNaN},
        {"runner-up without pairs", {{0, 2.0}, {1, kInf}}, kInf},
        {"neither with pairs", {{0, kInf}, {1, kInf}}, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRows rows = rowsOf(ranking(c.ranked), individualOf, RowOptions{});
        ASSERT_EQ(rows.margin.has_value(), c.margin.has_value());
        if (!c.margin) continue;
        if (std::isnan(*c.margin)) {
            EXPECT_TRUE(std::isnan(*rows.margin));
        } else {
            EXPECT_EQ(*rows.margin, *c.margin);
        }
    }
}

TEST(BatchRows, NewIndividualAboveTheThresholdOrWithoutAScore) {
    EXPECT_FALSE(isNewIndividual(4.9, 5.0));
    EXPECT_FALSE(isNewIndividual(5.0, 5.0));  // at the threshold: still a match
    EXPECT_TRUE(isNewIndividual(5.1, 5.0));
    EXPECT_TRUE(isNewIndividual(kInf, 5.0));
    EXPECT_TRUE(isNewIndividual(kNaN, 5.0));
    EXPECT_FALSE(isNewIndividual(1e300, kInf));
}

TEST(ProbeWarnings, NoElementsAndFlatAnchorTriangles) {
    struct Case {
        const char* name;
        std::array<double, 6> anchors;
        std::int32_t elements;
        std::vector<std::string> warnings;
    };
    const std::string flat = "the anchors are nearly collinear (the triangle's height is ";
    const std::vector<Case> cases = {
        {"equilateral enough", {0, 0, 100, 0, 50, 86.6}, 1, {}},
        {"at the limit", {0, 0, 100, 0, 50, 2}, 1, {}},
        {"just below",
         {0, 0, 100, 0, 50, 1.99},
         1,
         {flat + "2% of its longest side): the alignment is unreliable"}},
        {"collinear",
         {0, 0, 100, 0, 300, 0},
         1,
         {flat + "0% of its longest side): the alignment is unreliable"}},
        {"coincident",
         {5, 5, 5, 5, 5, 5},
         1,
         {flat + "0% of its longest side): the alignment is unreliable"}},
        {"no elements",
         {0, 0, 100, 0, 0, 100},
         0,
         {"the probe has no elements: only its anchors can pair"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> records(static_cast<std::size_t>(9 * c.elements), 1.0);
        EXPECT_EQ(probeWarnings({c.anchors.data(), c.elements, records.data()}), c.warnings);
    }
    // The longest side is the one the height is measured on, whichever anchor it joins.
    const std::array<double, 6> rotated = {50, 2, 0, 0, 100, 0};
    EXPECT_DOUBLE_EQ(anchorFlatness({rotated.data(), 0, nullptr}), 0.02);
}

struct BatchFixture {
    synth::SyntheticCatalogue synthetic;
    std::vector<PrintView> catalogue, probes;
    std::vector<std::size_t> individualOf;

    BatchFixture() {
        synth::SynthOptions options;
        options.seed = 2027;
        options.individuals = 12;
        options.probes = 3;
        synthetic = synth::synthesize(options);
        for (const Print& p : synthetic.individuals) catalogue.push_back(p.view());
        for (const Print& p : synthetic.probes) probes.push_back(p.view());
        for (std::size_t i = 0; i < catalogue.size(); ++i) individualOf.push_back(i / 2);
    }
};

TEST(Batch, EachProbeInTurnAsItsOwnRankingWithProgressOverTheBatch) {
    const BatchFixture f;
    const MatchSettings settings = test::withMode(1);
    RowOptions rows;
    rows.top = 4;
    BatchIdentifier batch(f.catalogue, f.individualOf, 2);
    std::vector<std::size_t> seenProbes;
    std::vector<ProbeRows> seenRows;
    std::size_t lastDone = 0, lastTotal = 0;
    bool fell = false;
    IdentifyOptions run;
    run.progress = [&](std::size_t done, std::size_t total) {
        fell = fell || done < lastDone;
        lastDone = done;
        lastTotal = total;
    };
    const BatchIdentifier::BatchRun done =
        batch.rankAll(settings, f.probes, rows, run, [&](std::size_t p, const ProbeRows& r) {
            seenProbes.push_back(p);
            seenRows.push_back(r);
        });
    EXPECT_EQ(done.ranked, 3u);
    EXPECT_EQ(done.timedOut, 0u);
    EXPECT_EQ(seenProbes, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(fell);
    EXPECT_EQ(lastDone, 3 * f.catalogue.size());
    EXPECT_EQ(lastTotal, 3 * f.catalogue.size());
    for (std::size_t p = 0; p < f.probes.size(); ++p) {
        const std::optional<ProbeRows> alone = batch.rank(settings, f.probes[p], rows);
        ASSERT_TRUE(alone);
        ASSERT_EQ(seenRows[p].rows.size(), alone->rows.size());
        for (std::size_t i = 0; i < alone->rows.size(); ++i) {
            EXPECT_EQ(seenRows[p].rows[i].referenceIndex, alone->rows[i].referenceIndex);
            EXPECT_TRUE(test::sameBits(seenRows[p].rows[i].score, alone->rows[i].score));
        }
    }
}

TEST(Batch, AStopRequestedAfterTheFirstProbeEndsTheBatchThere) {
    const BatchFixture f;
    BatchIdentifier batch(f.catalogue, f.individualOf, 1);
    std::stop_source stop;
    IdentifyOptions run;
    run.stop = stop.get_token();
    std::vector<std::size_t> seen;
    const BatchIdentifier::BatchRun done = batch.rankAll(test::withMode(1), f.probes, RowOptions{},
                                                         run, [&](std::size_t p, const ProbeRows&) {
                                                             seen.push_back(p);
                                                             stop.request_stop();
                                                         });
    EXPECT_EQ(done.ranked, 1u);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0}));
}

// A probe scoped to some of the catalogue (one side of the animals, say) is compared with those
// alone: its rows and margin are those of the whole ranking without the others, and the
// progress counts only the comparisons made.
TEST(Batch, CandidatesAloneAreComparedRankedAndCounted) {
    const BatchFixture f;
    const MatchSettings settings = test::withMode(1);
    RowOptions rows;
    rows.top = 0;
    BatchIdentifier batch(f.catalogue, f.individualOf, 2);
    // Probe 0 against the odd positions, probe 1 against one encounter, probe 2 against all.
    std::vector<std::vector<std::size_t>> candidates(3);
    for (std::size_t r = 1; r < f.catalogue.size(); r += 2) candidates[0].push_back(r);
    candidates[1] = {4};
    for (std::size_t r = 0; r < f.catalogue.size(); ++r) candidates[2].push_back(r);

    std::vector<ProbeRows> seen;
    std::size_t lastDone = 0, lastTotal = 0;
    IdentifyOptions run;
    run.progress = [&](std::size_t done, std::size_t total) {
        lastDone = done;
        lastTotal = total;
    };
    const BatchIdentifier::BatchRun done = batch.rankAll(
        settings, f.probes, rows, run, [&](std::size_t, const ProbeRows& r) { seen.push_back(r); },
        candidates);
    const std::size_t made = candidates[0].size() + 1 + f.catalogue.size();
    EXPECT_EQ(done.ranked, 3u);
    EXPECT_EQ(done.comparisons, made);
    EXPECT_EQ(lastDone, made);
    EXPECT_EQ(lastTotal, made);

    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t p = 0; p < f.probes.size(); ++p) {
        SCOPED_TRACE(p);
        const Identification whole = identify(settings, f.probes[p], f.catalogue);
        std::vector<RankEntry> kept;
        for (const RankEntry& e : whole.ranking) {
            if (std::find(candidates[p].begin(), candidates[p].end(), e.referenceIndex) !=
                candidates[p].end())
                kept.push_back(e);
        }
        const ProbeRows expected = rowsOf(kept, f.individualOf, rows);
        EXPECT_EQ(indices(seen[p]), indices(expected));
        for (std::size_t i = 0; i < expected.rows.size(); ++i) {
            EXPECT_TRUE(test::sameBits(seen[p].rows[i].score, expected.rows[i].score));
        }
        EXPECT_EQ(seen[p].margin.has_value(), expected.margin.has_value());
        if (expected.margin && seen[p].margin) {
            EXPECT_TRUE(test::sameBits(*seen[p].margin, *expected.margin));
        }
    }
    EXPECT_FALSE(seen[1].margin) << "one candidate: no other individual to stand against";
    EXPECT_NE(indices(seen[0]), indices(seen[2])) << "the scope left some encounters out";
}

}  // namespace
}  // namespace trel::identify
