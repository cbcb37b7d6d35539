// Evaluation on labelled data: top-k rates and the cumulative match characteristic against a
// direct count, the suggested threshold against every other threshold, the outcome of a
// ranking, and whole evaluations of synthetic probes and of leave-one-out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "evaluate/Accuracy.h"
#include "evaluate/CatalogueEvaluation.h"
#include "evaluate/Evaluation.h"
#include "evaluate/LabelledProbes.h"
#include "evaluate/ProbeOutcome.h"
#include "evaluate/Summary.h"
#include "evaluate/Threshold.h"
#include "evaluate/Truth.h"
#include "files/PrintFile.h"
#include "identify/Identify.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"
#include "tests/support/Random.h"
#include "tests/support/ScratchFolder.h"

namespace trel::evaluate {
namespace {

using test::kInf;
using test::kNaN;

// ---- Accuracy -------------------------------------------------------------------------------

TEST(Accuracy, RatesAreTheShareOfRanksWithinK) {
    const std::vector<std::size_t> ranks{1, 1, 2, 5, 7, 1, 30, 10};
    for (std::size_t k : {1u, 2u, 4u, 5u, 9u, 10u, 29u, 30u, 100u}) {
        std::size_t within = 0;
        for (std::size_t r : ranks) within += r <= k ? 1 : 0;
        EXPECT_DOUBLE_EQ(topKRate(ranks, k), static_cast<double>(within) / 8) << k;
    }
    const std::vector<CmcPoint> cmc = cumulativeMatch(ranks, 40);
    ASSERT_EQ(cmc.size(), 40u);
    for (const CmcPoint& p : cmc) {
        EXPECT_EQ(p.rate, topKRate(ranks, p.k)) << p.k;  // the same division, the same bits
    }
    EXPECT_EQ(cmc[0].k, 1u);
    EXPECT_EQ(cmc.back().rate, 1.0);
}

TEST(Accuracy, NoProbesGiveUnknownRatesAndNoCurve) {
    EXPECT_TRUE(std::isnan(topKRate({}, 1)));
    EXPECT_TRUE(cumulativeMatch({}, 10).empty());
}

// ---- Threshold ------------------------------------------------------------------------------

TEST(Threshold, SeparableScoresGiveNoErrorAndTheLogMiddle) {
    const std::vector<double> trueScores{0.3, 2.0, 0.5, 1.1};
    const std::vector<double> wrongScores{300, 40, 100, 41};
    const std::optional<ThresholdChoice> t = suggestThreshold(trueScores, wrongScores);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->threshold, std::sqrt(2.0 * 40.0));
    EXPECT_EQ(t->falseAcceptance, 0.0);
    EXPECT_EQ(t->falseRejection, 0.0);
}

TEST(Threshold, RatesCountAcceptanceAtMostTheThreshold) {
    const std::vector<double> scores{1, 2, 2, 3, kInf, kNaN};
    EXPECT_DOUBLE_EQ(falseAcceptanceRate(scores, 2), 3.0 / 6);
    EXPECT_DOUBLE_EQ(falseRejectionRate(scores, 2), 3.0 / 6);  // 3, +inf and NaN are rejected
    EXPECT_DOUBLE_EQ(falseRejectionRate(scores, 1e308), 2.0 / 6);
    EXPECT_TRUE(std::isnan(falseAcceptanceRate({}, 2)));
    EXPECT_TRUE(std::isnan(falseRejectionRate({}, 2)));
}

// The total error at `t`, the empty kind counting nothing.
double totalError(const std::vector<double>& trueScores, const std::vector<double>& wrongScores,
                  double t) {
    double e = 0;
    if (!trueScores.empty()) e += falseRejectionRate(trueScores, t);
    if (!wrongScores.empty()) e += falseAcceptanceRate(wrongScores, t);
    return e;
}

TEST(Threshold, NoOtherThresholdMakesFewerErrorsOnOverlappingScores) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        test::Random random(seed);
        // Scores spread over orders of magnitude, the wrong ones mostly above the true ones.
        const auto trueDraw = [&random] { return std::exp(random.uniform(-3, 3)); };
        const auto wrongDraw = [&random] { return std::exp(random.uniform(-0.5, 3.5)); };
        std::vector<double> trueScores, wrongScores;
        for (int i = 0; i < 1 + static_cast<int>(seed % 13); ++i)
            trueScores.push_back(std::round(trueDraw() * 4) / 4);  // ties too
        for (int i = 0; i < 1 + static_cast<int>(seed % 7); ++i)
            wrongScores.push_back(std::round(wrongDraw() * 4) / 4);
        if (seed % 5 == 0) trueScores.push_back(kInf);
        if (seed % 6 == 0) wrongScores.push_back(0.0);
        const std::optional<ThresholdChoice> chosen = suggestThreshold(trueScores, wrongScores);
        ASSERT_TRUE(chosen) << seed;
        EXPECT_EQ(chosen->falseAcceptance, falseAcceptanceRate(wrongScores, chosen->threshold));
        EXPECT_EQ(chosen->falseRejection, falseRejectionRate(trueScores, chosen->threshold));
        const double best = chosen->falseAcceptance + chosen->falseRejection;
        // Every threshold that matters: each score, and just below and above it.
        std::vector<double> candidates{-1.0};
        for (const auto* scores : {&trueScores, &wrongScores}) {
            for (double s : *scores) {
                candidates.insert(candidates.end(),
                                  {s, std::nextafter(s, -kInf), std::nextafter(s, kInf)});
            }
        }
        for (double c : candidates) {
            if (std::isnan(c)) continue;
            EXPECT_LE(best, totalError(trueScores, wrongScores, c) + 1e-12)
                << "seed " << seed << " threshold " << c;
        }
    }
}

struct ThresholdCase {
    std::string name;
    std::vector<double> trueScores, wrongScores;
    double threshold;  // expected
};

class ThresholdEdges : public testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdEdges, PicksTheDocumentedValue) {
    const ThresholdCase& c = GetParam();
    const std::optional<ThresholdChoice> t = suggestThreshold(c.trueScores, c.wrongScores);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->threshold, c.threshold);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThresholdEdges,
    testing::Values(
        // Without wrong scores every true one is accepted: twice the largest.
        ThresholdCase{"OnlyTrueScores", {1, 4}, {}, 8},
        // Without true scores (all probes new) every wrong one is rejected: half the smallest.
        ThresholdCase{"OnlyWrongScores", {}, {10, 50}, 5},
        ThresholdCase{"PerfectTrueFitBelowWrong", {0, 0}, {30}, 15},
        ThresholdCase{"WrongScoreOfZeroNeedsANegativeThreshold", {kInf}, {0}, -1},
        // Of two equally good gaps the wider on a log scale: (2, 20) before (30, 40).
        ThresholdCase{"WidestOfEqualGaps", {1, 2, 30, 80}, {20, 40, 100}, std::sqrt(40.0)}),
    test::CaseName{});

TEST(Threshold, NothingFiniteGivesNoThreshold) {
    EXPECT_FALSE(suggestThreshold(std::vector<double>{kInf, kNaN}, std::vector<double>{kInf}));
    EXPECT_FALSE(suggestThreshold({}, {}));
}

// ---- Outcome of one ranking -----------------------------------------------------------------

TEST(ProbeOutcome, RanksIndividualsByTheirBestEncounter) {
    // References 0..5 show individuals 0 0 1 2 2 3; the ranking is best first.
    const std::vector<std::size_t> individualOf{0, 0, 1, 2, 2, 3};
    const std::vector<identify::RankEntry> ranking{{4, 1.0, 0, {}}, {3, 2.0, 0, {}},
                                                   {0, 3.0, 0, {}}, {2, 4.0, 0, {}},
                                                   {5, 5.0, 0, {}}, {1, 6.0, 0, {}}};
    struct Case {
        std::optional<std::size_t> individual, rank;
        std::optional<double> trueScore, bestWrong;
        std::optional<std::size_t> bestWrongIndividual;
    };
    const std::vector<Case> cases{
        {2, 1, 1.0, 3.0, 0},
        {0, 2, 3.0, 1.0, 2},  // individual 2 twice before it counts once
        {1, 3, 4.0, 1.0, 2},
        {3, 4, 5.0, 1.0, 2},
        {std::nullopt, std::nullopt, std::nullopt, 1.0, 2},
    };
    for (const Case& c : cases) {
        const ProbeOutcome o = outcomeOf(ranking, individualOf, c.individual);
        EXPECT_EQ(o.rank, c.rank);
        EXPECT_EQ(o.trueScore, c.trueScore);
        EXPECT_EQ(o.bestWrongScore, c.bestWrong);
        EXPECT_EQ(o.bestWrongIndividual, c.bestWrongIndividual);
    }
    EXPECT_FALSE(outcomeOf({ranking.data(), 2}, individualOf, 2).bestWrongScore);
}

// ---- Whole evaluations ----------------------------------------------------------------------

// A synthetic catalogue of `individuals` individuals; with `probeEncounters`, their probes are
// further encounters of the same individuals.
struct Fixture {
    synth::SyntheticCatalogue synth;
    identify::Gallery gallery;

    Fixture(int individuals, int probes, std::uint64_t seed, bool probeEncounters) {
        synth::SynthOptions options;
        options.seed = seed;
        options.individuals = individuals;
        options.probes = probes;
        options.jitter = 5.0;  // some probes hard, for ranks past 1, 5 and 10
        options.missing = 0.5;
        options.extra = 1.0;
        synth = synth::synthesize(options);
        for (std::size_t i = 0; i < synth.individuals.size(); ++i) {
            gallery.prints.push_back(synth.individuals[i].view());
            gallery.individualOf.push_back(i);
        }
        if (probeEncounters) {
            for (std::size_t p = 0; p < synth.probes.size(); ++p) {
                gallery.prints.push_back(synth.probes[p].view());
                gallery.individualOf.push_back(synth.truth[p]);
            }
        }
        gallery.individualCount = synth.individuals.size();
    }
};

double directScore(PrintView probe, PrintView reference) {
    return identify::identify(MatchSettings{}, probe, std::span<const PrintView>(&reference, 1))
        .ranking.at(0)
        .score;
}

// The rank of `individual` counted directly: 1 + the other individuals with an encounter
// that ranks before every encounter of it.
std::size_t directRank(const std::vector<double>& scores, const std::vector<std::size_t>& of,
                       std::size_t individual) {
    std::map<std::size_t, std::pair<double, std::size_t>> best;  // individual: score, position
    for (std::size_t r = 0; r < scores.size(); ++r) {
        const identify::RankEntry e{r, scores[r], 0, {}};
        auto [at, added] = best.try_emplace(of[r], scores[r], r);
        if (!added && identify::ranksBefore(e, {at->second.second, at->second.first, 0, {}}))
            at->second = {scores[r], r};
    }
    const auto& [trueScore, truePosition] = best.at(individual);
    std::size_t rank = 1;
    for (const auto& [other, entry] : best) {
        if (other != individual && identify::ranksBefore({entry.second, entry.first, 0, {}},
                                                         {truePosition, trueScore, 0, {}}))
            ++rank;
    }
    return rank;
}

TEST(Evaluation, RatesEqualADirectCountOfTheRanks) {
    Fixture f(40, 30, 7, false);
    std::vector<LabelledProbe> probes;
    for (std::size_t p = 0; p < f.synth.probes.size(); ++p)
        probes.push_back({f.synth.probes[p].view(), f.synth.truth[p]});
    // Two new animals: individuals of another catalogue.
    Fixture other(2, 0, 99, false);
    for (const Print& print : other.synth.individuals) probes.push_back({print.view(), {}});

    identify::Identifier identifier(3);
    const std::vector<ProbeOutcome> outcomes =
        evaluateProbes(identifier, MatchSettings{}, f.gallery, probes);
    ASSERT_EQ(outcomes.size(), probes.size());
    std::vector<std::size_t> ranks;
    for (std::size_t p = 0; p < probes.size(); ++p) {
        std::vector<double> scores;
        for (PrintView reference : f.gallery.prints)
            scores.push_back(directScore(probes[p].print, reference));
        if (!probes[p].individual) {
            EXPECT_FALSE(outcomes[p].rank);
            continue;
        }
        ranks.push_back(directRank(scores, f.gallery.individualOf, *probes[p].individual));
        EXPECT_EQ(outcomes[p].rank, ranks.back()) << "probe " << p;
        EXPECT_EQ(outcomes[p].trueScore, scores[*probes[p].individual]);
    }
    const Summary s = summarize(outcomes, f.gallery.individualCount);
    EXPECT_EQ(s.probes, 32u);
    EXPECT_EQ(s.newProbes, 2u);
    std::size_t top1 = 0, top5 = 0, top10 = 0;
    for (std::size_t r : ranks) {
        top1 += r <= 1;
        top5 += r <= 5;
        top10 += r <= 10;
    }
    EXPECT_DOUBLE_EQ(s.top1, static_cast<double>(top1) / 30.0);
    EXPECT_DOUBLE_EQ(s.top5, static_cast<double>(top5) / 30.0);
    EXPECT_DOUBLE_EQ(s.top10, static_cast<double>(top10) / 30.0);
    EXPECT_LT(s.top10, 1.0) << "the set should hold hard probes";
    EXPECT_EQ(s.cmc.size(), 40u);
    EXPECT_EQ(s.wrongScores.size(), 32u);  // new probes give best-wrong scores too
}

TEST(Evaluation, SyntheticProbesAreSeparatedByTheThreshold) {
    // The default noise of synth: every probe plainly its individual.
    synth::SynthOptions options;
    options.individuals = 60;
    options.probes = 20;
    const synth::SyntheticCatalogue synth = synth::synthesize(options);
    identify::Gallery gallery;
    for (std::size_t i = 0; i < synth.individuals.size(); ++i) {
        gallery.prints.push_back(synth.individuals[i].view());
        gallery.individualOf.push_back(i);
    }
    gallery.individualCount = synth.individuals.size();
    std::vector<LabelledProbe> probes;
    for (std::size_t p = 0; p < synth.probes.size(); ++p)
        probes.push_back({synth.probes[p].view(), synth.truth[p]});
    identify::Identifier identifier(2);
    const Summary s = summarize(evaluateProbes(identifier, MatchSettings{}, gallery, probes), 60);
    ASSERT_TRUE(s.threshold);
    EXPECT_EQ(s.top1, 1.0);
    EXPECT_EQ(s.threshold->falseAcceptance, 0.0);
    EXPECT_EQ(s.threshold->falseRejection, 0.0);
    for (double t : s.trueScores) EXPECT_LT(t, s.threshold->threshold);
    for (double w : s.wrongScores) EXPECT_GT(w, s.threshold->threshold);
}

TEST(Evaluation, LeaveOneOutNeverComparesAnEncounterWithItself) {
    // 12 individuals; the 8 probes are second (or third) encounters of some of them.
    Fixture f(12, 8, 5, true);
    std::size_t total = 0;
    EvaluateOptions options;
    options.progress = [&](std::size_t, std::size_t t) { total = t; };
    identify::Identifier identifier(2);
    const LeaveOneOut loo = evaluateLeaveOneOut(identifier, MatchSettings{}, f.gallery, options);

    std::map<std::size_t, std::size_t> encounters;
    for (std::size_t individual : f.gallery.individualOf) ++encounters[individual];
    std::vector<std::size_t> expectedProbes;
    for (std::size_t e = 0; e < f.gallery.prints.size(); ++e) {
        if (encounters[f.gallery.individualOf[e]] >= 2) expectedProbes.push_back(e);
    }
    ASSERT_FALSE(expectedProbes.empty());
    EXPECT_EQ(loo.probes, expectedProbes);
    ASSERT_EQ(loo.outcomes.size(), expectedProbes.size());
    // Each probe made one comparison with every other encounter and none with itself.
    EXPECT_EQ(total, expectedProbes.size() * (f.gallery.prints.size() - 1));
    for (std::size_t i = 0; i < loo.probes.size(); ++i) {
        const std::size_t e = loo.probes[i];
        const PrintView probe = f.gallery.prints[e];
        // The true score is the best of the other encounters of its individual, never the
        // self-comparison (which would fit perfectly).
        double best = kInf;
        for (std::size_t r = 0; r < f.gallery.prints.size(); ++r) {
            if (r != e && f.gallery.individualOf[r] == f.gallery.individualOf[e])
                best = std::min(best, directScore(probe, f.gallery.prints[r]));
        }
        EXPECT_EQ(loo.outcomes[i].trueScore, best) << "encounter " << e;
        EXPECT_NE(loo.outcomes[i].trueScore, directScore(probe, probe));
    }
}

}  // namespace
}  // namespace trel::evaluate

namespace trel::evaluate {
namespace {

// ---- Truth files ----------------------------------------------------------------------------

TEST(Truth, ReadsTheListAndTheMapForm) {
    const Truth list = parseTruth(
        R"([{"probe":"probes/p0.json","individual":"references/ind-1.json"},
            {"probe":"probes/p1.json","individual":null}])");
    ASSERT_TRUE(list.entries) << list.error;
    ASSERT_EQ(list.entries->size(), 2u);
    EXPECT_EQ((*list.entries)[0].probe, "probes/p0.json");
    EXPECT_EQ((*list.entries)[0].individual, "references/ind-1.json");
    EXPECT_FALSE((*list.entries)[1].individual);

    const Truth map = parseTruth(R"({"a.json": "Ana 07", "b.json": null})");
    ASSERT_TRUE(map.entries) << map.error;
    ASSERT_EQ(map.entries->size(), 2u);
    EXPECT_EQ((*map.entries)[0].individual, "Ana 07");
    EXPECT_FALSE((*map.entries)[1].individual);
}

// With groups (the sides of the animals, say), each probe is evaluated as it would be against
// the gallery of its own group alone; an encounter of no group is neither a probe nor compared.
TEST(Evaluation, GroupsEvaluateEachProbeAgainstItsOwnGroupAlone) {
    Fixture f(12, 8, 5, true);
    const std::size_t n = f.gallery.prints.size();
    for (std::size_t e = 0; e < n; ++e) f.gallery.groupOf.push_back(e % 2);
    f.gallery.groupOf[n - 1] = identify::kNoGroup;
    identify::Identifier identifier(2);
    std::size_t total = 0;
    EvaluateOptions options;
    options.progress = [&](std::size_t, std::size_t t) { total = t; };
    const LeaveOneOut grouped =
        evaluateLeaveOneOut(identifier, MatchSettings{}, f.gallery, options);

    std::vector<LabelledProbe> labelled;
    for (std::size_t p = 0; p < f.synth.probes.size(); ++p) {
        labelled.push_back({f.synth.probes[p].view(), f.synth.truth[p], p % 2});
    }
    const std::vector<ProbeOutcome> labelledOutcomes =
        evaluateProbes(identifier, MatchSettings{}, f.gallery, labelled);
    ASSERT_EQ(labelledOutcomes.size(), labelled.size());

    std::map<std::size_t, ProbeOutcome> expected;  // by gallery position
    std::size_t expectedTotal = 0;
    for (const std::size_t group : {0u, 1u}) {
        identify::Gallery alone;
        std::vector<std::size_t> positionOf;
        for (std::size_t e = 0; e < n; ++e) {
            if (f.gallery.groupOf[e] != group) continue;
            alone.prints.push_back(f.gallery.prints[e]);
            alone.individualOf.push_back(f.gallery.individualOf[e]);
            positionOf.push_back(e);
        }
        alone.individualCount = f.gallery.individualCount;
        const LeaveOneOut loo = evaluateLeaveOneOut(identifier, MatchSettings{}, alone);
        for (std::size_t i = 0; i < loo.probes.size(); ++i) {
            expected[positionOf[loo.probes[i]]] = loo.outcomes[i];
        }
        expectedTotal += loo.probes.size() * (alone.prints.size() - 1);
        const std::vector<ProbeOutcome> againstGroup =
            evaluateProbes(identifier, MatchSettings{}, alone, labelled);
        for (std::size_t p = group; p < labelled.size(); p += 2) {
            EXPECT_EQ(labelledOutcomes[p].rank, againstGroup[p].rank) << "probe " << p;
            EXPECT_EQ(labelledOutcomes[p].trueScore, againstGroup[p].trueScore) << "probe " << p;
        }
    }
    ASSERT_EQ(grouped.probes.size(), expected.size());
    EXPECT_EQ(total, expectedTotal);
    for (std::size_t i = 0; i < grouped.probes.size(); ++i) {
        const std::size_t e = grouped.probes[i];
        ASSERT_TRUE(expected.contains(e)) << e;
        EXPECT_EQ(grouped.outcomes[i].rank, expected[e].rank) << e;
        EXPECT_EQ(grouped.outcomes[i].trueScore, expected[e].trueScore) << e;
        EXPECT_EQ(grouped.outcomes[i].bestWrongScore, expected[e].bestWrongScore) << e;
    }
    EXPECT_FALSE(expected.contains(n - 1));
}

TEST(Truth, RefusesWhatIsNotATruthFile) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[", "not valid JSON"},
        {"3",
         "must be a list of {\"probe\", \"individual\"} entries or a map of probe to "
         "individual"},
        {R"([{"probe":"a.json"}])",
         "entry 0: must be {\"probe\": path, \"individual\": name or null}"},
        {R"([{"probe":"a.json","individual":null},{"probe":1,"individual":"x"}])",
         "entry 1: must be {\"probe\": path, \"individual\": name or null}"},
        {R"({"a.json": 7})", "probe \"a.json\": the individual must be a name or null"},
        {R"([{"probe":"a.json","individual":"x"},{"probe":"a.json","individual":"y"}])",
         "probe \"a.json\" is named twice"},
        {R"({"a.json": "x", "b.json": null, "a.json": "y"})",
         "the key \"a.json\" appears twice in one object; the file must say each thing once"},
        {R"([{"probe":"a.json","individual":"x","individual":"y"}])",
         "the key \"individual\" appears twice in one object; the file must say each thing "
         "once"},
    };
    for (const auto& [text, error] : cases) {
        const Truth t = parseTruth(text);
        EXPECT_FALSE(t.entries) << text;
        EXPECT_EQ(t.error, error) << text;
    }
}

TEST(Truth, NamesAnIndividualByItsNameOrByAPrintFileOfThatStem) {
    const std::vector<std::string> individuals{"Ana 07", "ind-113", "ind-113.json"};
    EXPECT_EQ(individualNamed("ind-113", individuals), 1u);
    EXPECT_EQ(individualNamed("references/ind-113.json", individuals), 1u);
    EXPECT_EQ(individualNamed("ind-113.json", individuals), 2u);  // the name itself first
    EXPECT_EQ(individualNamed("Ana 07", individuals), 0u);
    EXPECT_FALSE(individualNamed("ind-114", individuals));
    EXPECT_FALSE(individualNamed("references/ind-114.json", individuals));
    EXPECT_FALSE(individualNamed("", individuals));
}

// ---- Labelled probes ------------------------------------------------------------------------

// A folder of two probe files and a truth file beside it, against a catalogue of two
// individuals, the second of which is the first probe's print itself.
struct LabelledFolder {
    test::ScratchFolder folder;
    synth::SyntheticCatalogue synth;
    catalogue::References references;

    LabelledFolder() {
        synth::SynthOptions options;
        options.individuals = 2;
        options.probes = 2;
        synth = synth::synthesize(options);
        std::filesystem::create_directory(folder.path() / "probes");
        for (int p = 0; p < 2; ++p) {
            EXPECT_FALSE(files::writePrintFile(folder / ("probes/p" + std::to_string(p) + ".json"),
                                               synth.probes[static_cast<std::size_t>(p)]));
        }
        references.individuals = {"Ana", "Bo"};
        references.encounters.push_back({0, "Ana", "Ana/0.json", {}, {}, synth.individuals[0], {}});
        references.encounters.push_back({0, "Bo", "Bo/0.json", {}, {}, synth.probes[1], {}});
        references.individualOf = {0, 1};
    }
    void writeTruth(const std::string& text) const { std::ofstream(folder / "truth.json") << text; }
    LabelledRead read() const {
        return readLabelledProbes(folder / "probes", folder / "truth.json", references);
    }
};

TEST(LabelledProbes, LabelsEachProbeInNameOrderAndWarnsOfOneInTheCatalogue) {
    const LabelledFolder f;
    f.writeTruth(R"({"probes/p1.json": "Bo", "probes/p0.json": null})");
    const LabelledRead read = f.read();
    ASSERT_TRUE(read.files) << read.error;
    EXPECT_EQ(read.files->names,
              (std::vector<std::string>{f.folder / "probes/p0.json", f.folder / "probes/p1.json"}));
    EXPECT_EQ(read.files->individuals, (std::vector<std::optional<std::size_t>>{std::nullopt, 1}));
    ASSERT_EQ(read.files->probes().size(), 2u);
    EXPECT_EQ(read.files->probes()[1].print.count, f.synth.probes[1].count());
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0], f.folder / "probes/p1.json" +
                                    ": warning: the same print as encounter Bo/0.json of the "
                                    "catalogue, which it will match");
}

TEST(LabelledProbes, RefusesAnUnlabelledProbeAndAnIndividualNotInTheCatalogue) {
    const LabelledFolder f;
    f.writeTruth(R"({"probes/p0.json": null})");
    const LabelledRead unlabelled = f.read();
    EXPECT_FALSE(unlabelled.files);
    EXPECT_EQ(unlabelled.error, f.folder / "probes/p1.json" + ": not in " +
                                    f.folder / "truth.json" +
                                    "; every probe needs its true individual (null for a new "
                                    "animal)");

    f.writeTruth(R"({"probes/p0.json": "Cy", "probes/p1.json": null})");
    EXPECT_EQ(f.read().error, f.folder / "truth.json" +
                                  ": probe probes/p0.json: individual Cy is not in the catalogue "
                                  "(null marks a new animal)");

    std::filesystem::remove_all(f.folder.path() / "probes");
    std::filesystem::create_directory(f.folder.path() / "probes");
    EXPECT_EQ(f.read().error, f.folder / "probes" + ": no probe files (*.json) in the folder");
}

// The catalogue's evaluation names each result as the user knows the probe: its file, or, in
// leave-one-out, the encounter's path.
TEST(CatalogueEvaluation, NamesTheProbesByTheirFilesOrEncounters) {
    LabelledFolder f;
    f.writeTruth(R"({"probes/p0.json": "Ana", "probes/p1.json": null})");
    const LabelledRead read = f.read();
    ASSERT_TRUE(read.files) << read.error;
    identify::Identifier identifier(1);
    const CatalogueEvaluation labelled =
        evaluateCatalogue(identifier, MatchSettings{}, f.references, &*read.files);
    EXPECT_EQ(labelled.expected, 2u);
    ASSERT_EQ(labelled.results.size(), 2u);
    EXPECT_EQ(labelled.results[0].probe, read.files->names[0]);
    EXPECT_EQ(labelled.results[0].individual, std::optional<std::size_t>(0));
    EXPECT_FALSE(labelled.results[1].individual);

    // Bo seen twice: both encounters are probes, each against the other two.
    f.references.encounters.push_back({0, "Bo", "Bo/1.json", {}, {}, f.synth.probes[1], {}});
    f.references.individualOf.push_back(1);
    const CatalogueEvaluation loo =
        evaluateCatalogue(identifier, MatchSettings{}, f.references, nullptr);
    EXPECT_EQ(loo.expected, 2u);
    ASSERT_EQ(loo.results.size(), 2u);
    EXPECT_EQ(loo.results[0].probe, "Bo/0.json");
    EXPECT_EQ(loo.results[1].probe, "Bo/1.json");
    EXPECT_EQ(loo.results[1].individual, std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace trel::evaluate
