// The duplicate search and its shards: the split is disjoint, complete and balanced by cost;
// the search finds what comparing every pair directly finds, planted duplicates included, never
// a pair of one individual; the shards' pairs together are the whole run's, for several counts;
// rows sort and merge into the one same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "duplicates/CatalogueSearch.h"
#include "duplicates/DuplicateRows.h"
#include "duplicates/Duplicates.h"
#include "duplicates/Parts.h"
#include "duplicates/Shards.h"
#include "identify/Gallery.h"
#include "identify/Identify.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/Bits.h"
#include "tests/support/Prints.h"
#include "tests/support/ScratchFolder.h"

namespace trel::duplicates {
namespace {

using test::kInf;
using test::kNaN;

// ---- Shards ---------------------------------------------------------------------------------

TEST(Shards, ParsesOneBasedIndexOverCount) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::size_t, std::size_t>> expected;  // 0-based index, count
    };
    const std::vector<Case> cases{{"1/1", std::pair{0, 1}},
                                  {"3/16", std::pair{2, 16}},
                                  {"16/16", std::pair{15, 16}},
                                  {"0/4", {}},
                                  {"5/4", {}},
                                  {"1/0", {}},
                                  {"1", {}},
                                  {"/4", {}},
                                  {"2/", {}},
                                  {" 1/4", {}},
                                  {"1/4 ", {}},
                                  {"-1/4", {}},
                                  {"1/4/2", {}},
                                  {"a/b", {}},
                                  {"+1/4", {}}};
    for (const Case& c : cases) {
        const std::optional<Shard> shard = parseShard(c.text);
        ASSERT_EQ(shard.has_value(), c.expected.has_value()) << c.text;
        if (shard) {
            EXPECT_EQ(shard->index, c.expected->first) << c.text;
            EXPECT_EQ(shard->count, c.expected->second) << c.text;
        }
    }
}

TEST(Shards, RowCostIsElementsTimesTheOtherIndividualsElements) {
    // Encounters of 2, 5, 1 and 7 elements; the first two show one individual.
    const std::vector<std::int32_t> elements{2, 5, 1, 7};
    const std::vector<std::size_t> individualOf{0, 0, 1, 2};
    const std::vector<std::uint64_t> expected{5 * (4 + 10), 8 * (4 + 10), 4 * (5 + 8 + 10),
                                              10 * (5 + 8 + 4)};
    EXPECT_EQ(rowCosts(elements, individualOf), expected);
    // In groups, a row costs the other individuals' elements of its own group alone.
    const std::vector<std::size_t> groupOf{0, 1, 1, identify::kNoGroup};
    EXPECT_EQ(rowCosts(elements, individualOf, groupOf),
              (std::vector<std::uint64_t>{0, 8 * 4, 4 * 8, 0}));
}

TEST(Shards, EveryRowInOneShardAndTheCostsBalanced) {
    std::vector<std::uint64_t> costs;
    for (std::uint64_t i = 0; i < 500; ++i) costs.push_back(1 + (i * 7919) % 1000 * (i % 3 + 1));
    const std::uint64_t costliest = *std::max_element(costs.begin(), costs.end());
    const std::uint64_t sum = std::accumulate(costs.begin(), costs.end(), std::uint64_t{0});
    for (std::size_t n : {1u, 2u, 3u, 7u, 16u, 499u, 500u, 600u}) {
        const std::vector<std::size_t> shardOf = assignShards(costs, n);
        ASSERT_EQ(shardOf.size(), costs.size());
        std::vector<std::uint64_t> load(n, 0);
        for (std::size_t row = 0; row < costs.size(); ++row) {
            ASSERT_LT(shardOf[row], n);
            load[shardOf[row]] += costs[row];
        }
        for (std::uint64_t l : load) EXPECT_LE(l, sum / n + costliest) << n << " shards";
        EXPECT_EQ(assignShards(costs, n), shardOf) << "the same split every time";
    }
    // By cost, not by count: one costly row is a shard of its own.
    EXPECT_EQ(assignShards(std::vector<std::uint64_t>{1, 1, 100, 1, 1, 1}, 2),
              (std::vector<std::size_t>{1, 1, 0, 1, 1, 1}));
}

// ---- The search -----------------------------------------------------------------------------

// 30 individuals and 10 encounters more: 6 probes entered as individuals of their own (planted
// duplicates) and 4 as second encounters of their true individual.
struct Catalogue {
    synth::SyntheticCatalogue synth;
    identify::Gallery gallery;
    std::set<std::pair<std::size_t, std::size_t>> planted;  // gallery positions, lower first

    Catalogue() {
        synth::SynthOptions options;
        options.seed = 11;
        options.individuals = 70;  // with the probes more than one block of comparisons a row
        options.probes = 10;
        synth = synth::synthesize(options);
        for (std::size_t i = 0; i < synth.individuals.size(); ++i) {
            gallery.prints.push_back(synth.individuals[i].view());
            gallery.individualOf.push_back(i);
        }
        std::size_t next = synth.individuals.size();
        for (std::size_t p = 0; p < synth.probes.size(); ++p) {
            const std::size_t at = gallery.prints.size();
            gallery.prints.push_back(synth.probes[p].view());
            if (p < 6) {
                gallery.individualOf.push_back(next++);
                planted.insert({synth.truth[p], at});
            } else {
                gallery.individualOf.push_back(synth.truth[p]);
            }
        }
        gallery.individualCount = next;
    }
};

identify::RankEntry direct(PrintView probe, PrintView reference) {
    return identify::identify(MatchSettings{}, probe, std::span<const PrintView>(&reference, 1))
        .ranking.at(0);
}

using PairKey = std::tuple<std::size_t, std::size_t, double, double, std::int32_t, std::int32_t>;

std::vector<PairKey> keys(const std::vector<DuplicatePair>& pairs) {
    std::vector<PairKey> out;
    for (const DuplicatePair& p : pairs) {
        out.emplace_back(p.a, p.b, p.scoreAB, p.scoreBA, p.pairsAB, p.pairsBA);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Duplicates, FindsWhatComparingEveryPairFinds) {
    const Catalogue c;
    const double below = 150;  // the planted duplicates and many more, on few pairs and on many
    std::vector<PairKey> all;
    const std::size_t n = c.gallery.prints.size();
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
            if (c.gallery.individualOf[a] == c.gallery.individualOf[b]) continue;
            const identify::RankEntry ab = direct(c.gallery.prints[a], c.gallery.prints[b]);
            const identify::RankEntry ba = direct(c.gallery.prints[b], c.gallery.prints[a]);
            if (ab.score < below || ba.score < below) {
                all.emplace_back(a, b, ab.score, ba.score, ab.pairCount, ba.pairCount);
            }
        }
    }
    identify::Identifier identifier(4);
    DuplicateOptions options;
    options.below = below;
    std::vector<std::size_t> kept;
    for (const std::int32_t minPairs : {0, kDefaultMinPairs, 12}) {
        SCOPED_TRACE(minPairs);
        std::vector<PairKey> expected;
        for (const PairKey& key : all) {
            if (std::min(std::get<4>(key), std::get<5>(key)) >= minPairs) expected.push_back(key);
        }
        options.minPairs = minPairs;
        const DuplicateSearch found =
            findDuplicates(identifier, MatchSettings{}, c.gallery, options);
        EXPECT_EQ(keys(found.pairs), expected);  // exactly the same bits
        EXPECT_FALSE(found.stopped());
        kept.push_back(expected.size());
    }
    EXPECT_EQ(kept[0], all.size());
    EXPECT_LT(kept[2], kept[0]) << "some pairs rest on fewer than 12 pairs";
    options.minPairs = kDefaultMinPairs;
    const DuplicateSearch found = findDuplicates(identifier, MatchSettings{}, c.gallery, options);

    std::set<std::pair<std::size_t, std::size_t>> pairs;
    for (const DuplicatePair& p : found.pairs) {
        EXPECT_LT(p.a, p.b);
        EXPECT_NE(c.gallery.individualOf[p.a], c.gallery.individualOf[p.b]);
        EXPECT_TRUE(pairs.insert({p.a, p.b}).second) << "each pair once";
    }
    for (const auto& planted : c.planted) EXPECT_TRUE(pairs.count(planted)) << planted.first;
}

TEST(Duplicates, ShardsTogetherAreTheWholeRunForSeveralCounts) {
    const Catalogue c;
    identify::Identifier identifier(3);
    DuplicateOptions options;
    options.below = 150;  // many pairs, some below in one direction only
    const DuplicateSearch whole = findDuplicates(identifier, MatchSettings{}, c.gallery, options);
    ASSERT_GT(whole.pairs.size(), c.planted.size());
    for (std::size_t n : {2u, 3u, 5u, 16u, 45u}) {
        std::vector<DuplicatePair> merged;
        std::size_t rows = 0;
        for (std::size_t i = 0; i < n; ++i) {
            options.shard = {i, n};
            const DuplicateSearch part =
                findDuplicates(identifier, MatchSettings{}, c.gallery, options);
            rows += part.rows;
            merged.insert(merged.end(), part.pairs.begin(), part.pairs.end());
        }
        EXPECT_EQ(rows, c.gallery.prints.size()) << n;
        EXPECT_EQ(keys(merged), keys(whole.pairs)) << n << " shards";  // disjoint: no pair twice
    }
}

// In groups (encounters of one side), only pairs within a group are compared: the pairs are the
// whole search's within its groups, for every shard count, and the comparisons not made are not
// counted.
TEST(Duplicates, GroupsCompareOnlyThePairsWithinOne) {
    Catalogue c;
    identify::Identifier identifier(3);
    DuplicateOptions options;
    options.below = 150;
    options.minPairs = 0;
    const DuplicateSearch whole = findDuplicates(identifier, MatchSettings{}, c.gallery, options);
    const std::size_t n = c.gallery.prints.size();
    for (std::size_t e = 0; e < n; ++e) c.gallery.groupOf.push_back(e % 3 == 0 ? 0 : 1);
    c.gallery.groupOf[1] = identify::kNoGroup;
    std::vector<DuplicatePair> expected;
    for (const DuplicatePair& p : whole.pairs) {
        if (c.gallery.groupOf[p.a] == c.gallery.groupOf[p.b] &&
            c.gallery.groupOf[p.a] != identify::kNoGroup)
            expected.push_back(p);
    }
    ASSERT_LT(expected.size(), whole.pairs.size());
    ASSERT_FALSE(expected.empty());
    // Each row's comparisons: the others of its group that show another individual.
    std::size_t rowComparisons = 0;
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            rowComparisons += c.gallery.groupOf[a] != identify::kNoGroup &&
                              c.gallery.groupOf[a] == c.gallery.groupOf[b] &&
                              c.gallery.individualOf[a] != c.gallery.individualOf[b];
        }
    }
    for (const std::size_t shards : {1u, 4u}) {
        std::vector<DuplicatePair> merged;
        std::size_t comparisons = 0;
        for (std::size_t i = 0; i < shards; ++i) {
            options.shard = {i, shards};
            std::size_t total = 0;
            options.progress = [&](std::size_t, std::size_t t) { total = t; };
            const DuplicateSearch part =
                findDuplicates(identifier, MatchSettings{}, c.gallery, options);
            merged.insert(merged.end(), part.pairs.begin(), part.pairs.end());
            comparisons += part.comparisons;
            EXPECT_EQ(total, part.comparisons) << "the progress ends at the comparisons made";
        }
        EXPECT_EQ(keys(merged), keys(expected)) << shards << " shards";
        // The rows' comparisons, and one more for each direction found below the limit.
        EXPECT_GT(comparisons, rowComparisons);
        EXPECT_LE(comparisons, rowComparisons + 2 * expected.size());
    }
}

TEST(Duplicates, StoppedRunReportsTheRowsDone) {
    const Catalogue c;
    identify::Identifier identifier(2);
    std::stop_source stop;
    DuplicateOptions options;
    options.below = 60;
    options.stop = stop.get_token();
    options.progress = [&](std::size_t done, std::size_t) {
        if (done >= 200) stop.request_stop();
    };
    const DuplicateSearch part = findDuplicates(identifier, MatchSettings{}, c.gallery, options);
    EXPECT_TRUE(part.stopped());
    EXPECT_LT(part.rowsDone, part.rows);

    // What the rows done found, the whole run finds too.
    options.stop = {};
    options.progress = nullptr;
    const DuplicateSearch whole = findDuplicates(identifier, MatchSettings{}, c.gallery, options);
    std::vector<PairKey> all = keys(whole.pairs);
    for (const PairKey& pair : keys(part.pairs)) {
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), pair)) << std::get<0>(pair);
    }
}

// ---- Rows -----------------------------------------------------------------------------------

DuplicateRow row(std::string a, std::string b, double ab, double ba) {
    return {std::move(a), "ia", std::move(b), "ib", ab, ba};
}

TEST(DuplicateRows, WorseScoreFirstThenTheBetterThenTheNames) {
    std::vector<DuplicateRow> rows{row("e", "f", kNaN, 5),   row("a", "b", 9, 3),
                                   row("c", "d", 3, 4),      row("a", "c", 3, kNaN),
                                   row("b", "c", kInf, 1),   row("a", "d", 3, 4),
                                   row("x", "y", kNaN, kNaN)};
    sortRows(rows);
    std::vector<std::string> order;
    for (const DuplicateRow& r : rows) order.push_back(r.encounterA + r.encounterB);
    EXPECT_EQ(order, (std::vector<std::string>{"ad", "cd", "ab", "bc", "ac", "ef", "xy"}));
}

DuplicateRow scoped(DuplicateRow row, std::string scope) {
    row.scope = std::move(scope);
    return row;
}

PartStamp stamp(std::size_t index, std::size_t count, std::string catalogue = "00aa",
                std::string search = "below=1 mode=2") {
    return {Shard{index, count}, std::move(catalogue), std::move(search)};
}

TEST(DuplicateRows, MergeSortsTheUnionOfTheShardsOfOneSearch) {
    const NamedPart one{"part-1.csv", stamp(0, 2), {row("a", "b", 9, 3), row("c", "d", 1, 4)}};
    const NamedPart two{"part-2.csv", stamp(1, 2), {row("a", "c", 2, 8)}};
    const MergedRows merged = mergeParts({two, one});
    ASSERT_TRUE(merged.rows) << merged.error;
    ASSERT_EQ(merged.rows->size(), 3u);
    EXPECT_EQ((*merged.rows)[0].encounterB, "d");
    EXPECT_EQ((*merged.rows)[1].encounterB, "c");
    // A shard without pairs is a part all the same.
    const MergedRows withEmpty = mergeParts({{"p1", stamp(0, 3), {row("a", "b", 9, 3)}},
                                             {"p2", stamp(1, 3), {}},
                                             {"p3", stamp(2, 3), {}}});
    ASSERT_TRUE(withEmpty.rows) << withEmpty.error;
    EXPECT_EQ(withEmpty.rows->size(), 1u);
}

TEST(DuplicateRows, MergeRefusesPartsThatAreNotTheShardsOfOneSearch) {
    const NamedPart one{"part-1.csv", stamp(0, 2), {row("a", "b", 9, 3)}};
    const NamedPart two{"part-2.csv", stamp(1, 2), {row("a", "c", 2, 8)}};
    const struct {
        const char* what;
        std::vector<NamedPart> parts;
        std::string error;
    } cases[] = {
        {"a part of an earlier run: another catalogue",
         {one, {"old-2.csv", stamp(1, 2, "00bb"), {row("x", "y", 1, 1)}}},
         "old-2.csv: a part of another search than part-1.csv: another catalogue"},
        {"other settings",
         {one, {"p2.csv", stamp(1, 2, "00aa", "below=2 mode=2"), {}}},
         "p2.csv: a part of another search than part-1.csv: other settings (below=2 mode=2)"},
        {"another split",
         {one, {"p2.csv", stamp(1, 3), {}}},
         "p2.csv: a part of another search than part-1.csv: a split into 3"},
        {"a shard given twice", {one, two, one}, "part-1.csv: shard 1/2 is also part-1.csv"},
        {"a shard missing",
         {one},
         "part-1.csv: shard 2/2 of its search is missing (1 of 2 parts given)"},
        {"a pair in two parts, reversed",
         {one, {"part-2.csv", stamp(1, 2), {row("b", "a", 3, 9)}}},
         "part-2.csv: the pair b, a is also in part-1.csv"},
        {"another scope of the same encounters",
         {one, {"p2.csv", stamp(1, 2), {scoped(row("a", "c", 2, 8), "where side=left")}}},
         "p2.csv: a part of another search than part-1.csv: the scope \"where side=left\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MergedRows merged = mergeParts(c.parts);
        EXPECT_FALSE(merged.rows);
        EXPECT_EQ(merged.error, c.error);
    }
}

TEST(DuplicateRows, APartLineReadsBackAsWritten) {
    const PartStamp written = stamp(2, 16, "0123456789abcdef", searchText(0.5, 5, MatchSettings{}));
    const std::string line = partLine(written);
    EXPECT_EQ(line.rfind(
                  "# trel-compare duplicates part 3/16; catalogue 0123456789abcdef; "
                  "below=0.5 min-pairs=5 mode=2 spread=0.01 ratio=1.5 area=0.5 angle=40 axis=0.666 "
                  "value=0.25",
                  0),
              0u);
    const std::optional<PartStamp> read = parsePartLine(line);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->shard.index, 2u);
    EXPECT_EQ(read->shard.count, 16u);
    EXPECT_EQ(read->catalogue, written.catalogue);
    EXPECT_EQ(read->search, written.search);
    for (const char* other : {"encounter_a,individual_a",
                              "# trel-compare duplicates part 0/2; "
                              "catalogue 00; below=1"}) {
        EXPECT_FALSE(parsePartLine(other)) << other;
    }
}

TEST(Shards, AHugeShardCountCostsWhatTheRowsCost) {
    const std::vector<std::uint64_t> costs = {5, 9, 0, 7};
    // More shards than rows: each row a shard of its own, costliest first, whatever N is.
    const std::vector<std::size_t> expected = {2, 0, 3, 1};
    EXPECT_EQ(assignShards(costs, 4), expected);
    EXPECT_EQ(assignShards(costs, 1000000000), expected);
    EXPECT_EQ(assignShards(costs, std::numeric_limits<std::size_t>::max()), expected);
}

// A part reads back what the search wrote, inf and nan included; anything else is refused with
// the file and the row.
TEST(Parts, ReadBackExactScoresAndRefuseWhatIsNoPart) {
    const std::string line = partLine(stamp(1, 2)) + "\n";
    const std::string header =
        line +
        "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,pairs_ba,"
        "scope\n";
    const PartRead part = parsePart(header +
                                        "a.json,A,\"b,1.json\",B,0.1,inf,9,0,where side=left\n"
                                        "c,C,d,D,nan,2,3,12,where side=left\n",
                                    "part.csv");
    ASSERT_TRUE(part.rows) << part.error;
    EXPECT_EQ(part.stamp.shard.index, 1u);
    EXPECT_EQ(part.stamp.catalogue, "00aa");
    ASSERT_EQ(part.rows->size(), 2u);
    EXPECT_EQ((*part.rows)[0].encounterB, "b,1.json");
    EXPECT_EQ((*part.rows)[0].scoreAB, 0.1);
    EXPECT_EQ((*part.rows)[0].scoreBA, kInf);
    EXPECT_EQ((*part.rows)[0].pairsAB, 9);
    EXPECT_EQ((*part.rows)[0].pairsBA, 0);
    EXPECT_TRUE(std::isnan((*part.rows)[1].scoreAB));
    EXPECT_EQ((*part.rows)[1].pairsBA, 12);
    EXPECT_EQ((*part.rows)[1].scope, "where side=left");

    const struct {
        const char* name;
        std::string text;
        std::string error;
    } refused[] = {
        {"no part line", header.substr(line.size()) + "a,A,b,B,1,2,5,5\n",
         "part.csv: not a part of a sharded search (duplicates --shard I/N --format csv writes "
         "one, its first line \"# trel-compare duplicates part I/N; ...\")"},
        {"other header", line + "a,b\n",
         "part.csv: not a part of a duplicate search: the header must be "
         "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,pairs_ba,"
         "scope"},
        {"without the scope",
         line + "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,"
                "pairs_ba\na,A,b,B,1,2,5,5\n",
         "part.csv: not a part of a duplicate search: the header must be "
         "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,pairs_ba,"
         "scope"},
        {"short row", header + "a,A,b,B,1,2,5\n", "part.csv: row 1: must have 9 fields, not 7"},
        {"word for a score", header + "a,A,b,B,1,low,5,5,s\n",
         "part.csv: row 1: the scores must be numbers, inf or nan"},
        {"negative pairs", header + "a,A,b,B,1,2,-1,5,s\n",
         "part.csv: row 1: the pairs must be whole numbers from 0"},
        {"fractional pairs", header + "a,A,b,B,1,2,5,5.5,s\n",
         "part.csv: row 1: the pairs must be whole numbers from 0"},
        {"empty pairs", header + "a,A,b,B,1,2,,5,s\n",
         "part.csv: row 1: the pairs must be whole numbers from 0"},
    };
    for (const auto& c : refused) {
        const PartRead read = parsePart(c.text, "part.csv");
        EXPECT_FALSE(read.rows) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
}

TEST(Parts, MergePartFilesJoinsTheFilesOrNamesTheOneThatCannotBeRead) {
    const test::ScratchFolder folder;
    const std::string header =
        "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,pairs_ba,"
        "scope\n";
    std::ofstream(folder / "1.csv") << partLine(stamp(0, 2)) << "\n"
                                    << header << "a,A,b,B,9,3,8,8,all encounters\n";
    std::ofstream(folder / "2.csv") << partLine(stamp(1, 2)) << "\n"
                                    << header << "c,C,d,D,1,4,8,8,all encounters\n";
    const MergedRows merged = mergePartFiles({folder / "1.csv", folder / "2.csv"});
    ASSERT_TRUE(merged.rows) << merged.error;
    ASSERT_EQ(merged.rows->size(), 2u);
    EXPECT_EQ((*merged.rows)[0].encounterA, "c");

    const MergedRows missing = mergePartFiles({folder / "1.csv", folder / "3.csv"});
    EXPECT_FALSE(missing.rows);
    EXPECT_EQ(missing.error.rfind(folder / "3.csv" + ": ", 0), 0u) << missing.error;
}

// A season's catalogue: 40 individuals, one of them entered a second time under a name of its
// own (a true duplicate, its second photograph a synthetic probe), and two sparse prints of two
// other animals, one element each at the same place between the anchors: they pair on the
// anchors and that one element and fit exactly, both ways, better than any true duplicate.
struct Season {
    synth::SyntheticCatalogue synth;
    std::vector<Print> sparse;
    catalogue::References references;

    Season() {
        synth::SynthOptions options;
        options.seed = 5;
        options.individuals = 40;
        options.probes = 1;
        synth = synth::synthesize(options);
        Print one;
        one.anchors = synth.individuals[0].anchors;
        test::addEllipse(one, 250, 240, 12, 6, 20);
        Print other;
        other.anchors = one.anchors;
        for (std::size_t k = 0; k < 6; ++k) other.anchors[k] += k % 2 == 0 ? 20 : -10;
        test::addEllipse(other, 270, 230, 12, 6, 20);
        sparse = {one, other};
        for (std::size_t i = 0; i < synth.individuals.size(); ++i) {
            add("ind-" + std::to_string(i), synth.individuals[i]);
        }
        add("new-dup", synth.probes[0]);
        add("sparse-1", sparse[0]);
        add("sparse-2", sparse[1]);
    }

    void add(const std::string& individual, const Print& print) {
        references.individualOf.push_back(references.individuals.size());
        references.individuals.push_back(individual);
        references.encounters.push_back({0, individual, individual + "/1.json", {}, {}, print, {}});
    }

    std::string truthOfDuplicate() const { return "ind-" + std::to_string(synth.truth[0]); }
};

TEST(CatalogueSearch, MinPairsPutsAPlantedDuplicateFirstAheadOfSparsePrints) {
    const Season season;
    identify::Identifier identifier(2);
    struct Case {
        const char* name;
        std::int32_t minPairs;
        std::string firstA, firstB;  // the individuals of the first row
    };
    const std::vector<Case> cases = {
        {"every pair", 0, "sparse-1", "sparse-2"},
        {"the default", kDefaultMinPairs, season.truthOfDuplicate(), "new-dup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuplicateOptions options;
        options.below = 60;
        options.minPairs = c.minPairs;
        const CatalogueSearch search =
            searchCatalogue(identifier, MatchSettings{}, season.references, options);
        ASSERT_FALSE(search.rows.empty());
        EXPECT_EQ(search.rows[0].individualA, c.firstA);
        EXPECT_EQ(search.rows[0].individualB, c.firstB);
        for (const DuplicateRow& row : search.rows) {
            EXPECT_GE(std::min(row.pairsAB, row.pairsBA), c.minPairs) << row.encounterA;
        }
    }
    // The sparse pair rests on the anchors and its one element, both ways.
    const identify::RankEntry ab = direct(season.sparse[0].view(), season.sparse[1].view());
    const identify::RankEntry ba = direct(season.sparse[1].view(), season.sparse[0].view());
    EXPECT_EQ(ab.pairCount, 4);
    EXPECT_EQ(ba.pairCount, 4);
}

// The catalogue search names each pair found by its encounters and individuals, best first.
TEST(CatalogueSearch, NamesThePairsFoundBestFirst) {
    const Catalogue c;
    catalogue::References references;
    for (std::size_t i = 0; i < c.gallery.prints.size(); ++i) {
        const std::string individual = "ind-" + std::to_string(c.gallery.individualOf[i]);
        const Print& print = i < c.synth.individuals.size()
                                 ? c.synth.individuals[i]
                                 : c.synth.probes[i - c.synth.individuals.size()];
        references.encounters.push_back(
            {0, individual, individual + "/" + std::to_string(i) + ".json", {}, {}, print, {}});
        references.individualOf.push_back(c.gallery.individualOf[i]);
    }
    for (std::size_t i = 0; i < c.gallery.individualCount; ++i)
        references.individuals.push_back("ind-" + std::to_string(i));
    identify::Identifier identifier(2);
    DuplicateOptions options;
    options.below = 50;
    const CatalogueSearch search =
        searchCatalogue(identifier, MatchSettings{}, references, options);
    ASSERT_FALSE(search.found.stopped());
    ASSERT_EQ(search.rows.size(), search.found.pairs.size());
    std::vector<DuplicateRow> expected;
    for (const DuplicatePair& p : search.found.pairs) {
        const catalogue::Encounter& a = references.encounters[p.a];
        const catalogue::Encounter& b = references.encounters[p.b];
        expected.push_back({a.path, a.individual, b.path, b.individual, p.scoreAB, p.scoreBA,
                            p.pairsAB, p.pairsBA});
    }
    sortRows(expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(search.rows[i].encounterA, expected[i].encounterA);
        EXPECT_EQ(search.rows[i].encounterB, expected[i].encounterB);
        EXPECT_EQ(search.rows[i].individualB, expected[i].individualB);
        EXPECT_EQ(search.rows[i].pairsAB, expected[i].pairsAB);
        EXPECT_EQ(search.rows[i].pairsBA, expected[i].pairsBA);
    }
    EXPECT_GE(search.rows.size(), c.planted.size());
}

}  // namespace
}  // namespace trel::duplicates
