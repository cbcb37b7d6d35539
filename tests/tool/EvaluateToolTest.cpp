// trel-compare evaluate and duplicates, run in-process: the files of an evaluation on the
// shipped sample, leave-one-out over a folder of individuals, the refusals of a truth file that
// does not fit; a planted duplicate under the exact CSV header, shards that merge into exactly
// the whole search's output, and a merge that refuses what is not a part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolder.h"
#include "tests/support/SvgDocument.h"
#include "tests/support/ToolRun.h"

namespace trel::tool {
namespace {

namespace fs = std::filesystem;
using test::lines;
using test::runWith;
using test::ScratchFolder;
using test::ToolRun;

const fs::path kSample = fs::path(TREL_EXAMPLES_DIR) / "catalogue";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Evaluate, WritesTheSummaryRanksCurveAndPicturesOfTheShippedSample) {
    ScratchFolder out;
    const ToolRun run = runWith({"evaluate", (kSample / "references").string(), "--probes",
                                 (kSample / "probes").string(), "--truth",
                                 (kSample / "truth.json").string(), "-o", out / "eval"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out)[0], "probes            3 (0 of new animals)") << run.out;
    EXPECT_TRUE(
        std::regex_search(run.err, std::regex("^evaluated 3 probes against 200 encounters")))
        << run.err;

    const nlohmann::json summary =
        nlohmann::json::parse(readFile(out.path() / "eval/summary.json"));
    for (const char* key : {"probes", "new_probes", "top1", "top5", "top10", "threshold",
                            "false_acceptance", "false_rejection"}) {
        EXPECT_TRUE(summary.contains(key)) << key;
    }
    EXPECT_EQ(summary.at("probes"), 3);
    EXPECT_EQ(summary.at("new_probes"), 0);
    EXPECT_EQ(summary.at("top1"), 1.0);  // each shipped probe ranks its individual first
    EXPECT_EQ(summary.at("false_rejection"), 0.0);
    EXPECT_EQ(summary.at("false_acceptance"), 0.0);

    const std::vector<std::string> ranks = lines(readFile(out.path() / "eval/ranks.csv"));
    ASSERT_EQ(ranks.size(), 4u);
    EXPECT_EQ(ranks[0], "probe,individual,rank,score,best_wrong_individual,best_wrong_score,scope");
    EXPECT_TRUE(std::regex_match(
        ranks[1],
        std::regex(".*probe-00\\.json,ind-113,1,[0-9.e-]+,ind-[0-9]+,[0-9.e+]+,all encounters")))
        << ranks[1];
    const std::vector<std::string> cmc = lines(readFile(out.path() / "eval/cmc.csv"));
    ASSERT_EQ(cmc.size(), 201u);
    EXPECT_EQ(cmc[0], "k,rate,scope");
    EXPECT_EQ(cmc[1], "1,1,all encounters");
    for (const char* picture : {"cmc.svg", "scores.svg"}) {
        const test::SvgDocument svg(readFile(out.path() / "eval" / picture));
        EXPECT_TRUE(svg.wellFormed()) << picture;
        EXPECT_GE(svg.count("//s:polyline[@class='series']"), 1) << picture;
    }
}

// A folder of one subfolder per individual: 12 individuals and, for 6 of them, a second
// encounter (synth's probes).
fs::path individualsFolder(const ScratchFolder& scratch) {
    const ToolRun synth = runWith(
        {"synth", "-o", scratch / "synth", "--individuals", "12", "--probes", "6", "--seed", "4"});
    EXPECT_EQ(synth.status, 0) << synth.err;
    const fs::path root = scratch.path() / "individuals";
    for (const fs::directory_entry& e :
         fs::directory_iterator(scratch.path() / "synth/references")) {
        fs::create_directories(root / e.path().stem());
        fs::copy_file(e.path(), root / e.path().stem() / "enc-0.json");
    }
    const nlohmann::json truth =
        nlohmann::json::parse(readFile(scratch.path() / "synth/truth.json"));
    for (const nlohmann::json& entry : truth) {
        const fs::path individual =
            root / fs::path(entry.at("individual").get<std::string>()).stem();
        const fs::path probe = scratch.path() / "synth" / entry.at("probe").get<std::string>();
        fs::copy_file(probe, individual / ("enc-" + probe.stem().string() + ".json"));
    }
    return root;
}

TEST(Evaluate, LeaveOneOutProbesEveryEncounterOfAnIndividualSeenTwice) {
    ScratchFolder scratch;
    const fs::path folder = individualsFolder(scratch);
    std::size_t twice = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const auto n = std::distance(fs::directory_iterator(e.path()), fs::directory_iterator());
        if (n >= 2) twice += static_cast<std::size_t>(n);
    }
    ASSERT_GE(twice, 2u);
    const ToolRun run =
        runWith({"evaluate", folder.string(), "--leave-one-out", "-o", scratch / "loo"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json summary =
        nlohmann::json::parse(readFile(scratch.path() / "loo/summary.json"));
    EXPECT_EQ(summary.at("mode"), "leave-one-out");
    EXPECT_EQ(summary.at("probes"), twice);
    EXPECT_EQ(summary.at("new_probes"), 0);
    EXPECT_EQ(summary.at("top1"), 1.0);
    const std::vector<std::string> ranks = lines(readFile(scratch.path() / "loo/ranks.csv"));
    EXPECT_EQ(ranks.size(), twice + 1);
}

TEST(Evaluate, RefusesAModeMissingAndATruthThatDoesNotFit) {
    ScratchFolder scratch;
    const std::string references = (kSample / "references").string();
    const std::string probes = (kSample / "probes").string();
    std::ofstream(scratch / "unknown.json") << R"({"probe-00.json": "ind-999"})";
    std::ofstream(scratch / "partial.json") << R"({"probe-00.json": null})";
    // One probe said twice, the later silently winning: two spellings, a repeated key.
    std::ofstream(scratch / "spellings.json")
        << "{\"" << probes << "/probe-00.json\": \"ind-001\", \"" << probes
        << "/./probe-00.json\": null}";
    std::ofstream(scratch / "repeated.json")
        << R"({"probe-00.json": "ind-001", "probe-00.json": null})";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::string mode =
        "evaluate: give either --probes DIR with --truth FILE, or --leave-one-out\n";
    const std::vector<Case> cases{
        {{"evaluate", references, "-o", scratch / "o"}, mode},
        {{"evaluate", references, "--probes", probes, "-o", scratch / "o"}, mode},
        {{"evaluate", references, "--leave-one-out", "--truth", scratch / "unknown.json", "-o",
          scratch / "o"},
         mode},
        {{"evaluate", references, "--leave-one-out", "-o", scratch / "o"},
         references + ": no individual has two encounters, so leave-one-out has no probe\n"},
        {{"evaluate", references, "--probes", probes, "--truth", scratch / "partial.json", "-o",
          scratch / "o"},
         probes + "/probe-00.json: not in " + scratch / "partial.json" +
             "; every probe needs its true individual (null for a new animal)\n"},
        {{"evaluate", references, "--probes", probes, "--truth", scratch / "spellings.json", "-o",
          scratch / "o"},
         scratch / "spellings.json" + ": probes " + probes + "/./probe-00.json and " + probes +
             "/probe-00.json name one file\n"},
        {{"evaluate", references, "--probes", probes, "--truth", scratch / "repeated.json", "-o",
          scratch / "o"},
         scratch / "repeated.json" +
             ": the key \"probe-00.json\" appears twice in one object; the file must say each "
             "thing once\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runWith(c.args);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_EQ(run.err, c.error);
        EXPECT_FALSE(fs::exists(scratch.path() / "o")) << "nothing written: " << c.error;
    }
}

TEST(Evaluate, ATruthNamingAnIndividualNotInTheCatalogueIsRefused) {
    ScratchFolder scratch;
    fs::copy(kSample / "probes", scratch.path() / "probes");
    std::ofstream(scratch / "truth.json") << R"({"probes/probe-00.json": "ind-999",
        "probes/probe-01.json": null, "probes/probe-02.json": null})";
    const ToolRun run =
        runWith({"evaluate", (kSample / "references").string(), "--probes", scratch / "probes",
                 "--truth", scratch / "truth.json", "-o", scratch / "o"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, scratch / "truth.json" +
                           ": probe probes/probe-00.json: individual ind-999 is not in the "
                           "catalogue (null marks a new animal)\n");
}

TEST(Evaluate, NewAnimalsCountApartAndGiveBestWrongScores) {
    ScratchFolder scratch;
    fs::copy(kSample / "probes", scratch.path() / "probes");
    // probe-00 shows ind-113: without it in the catalogue it is a new animal.
    fs::create_directory(scratch.path() / "catalogue");
    for (const fs::directory_entry& e : fs::directory_iterator(kSample / "references")) {
        if (e.path().filename() != "ind-113.json")
            fs::copy_file(e.path(), scratch.path() / "catalogue" / e.path().filename());
    }
    std::ofstream(scratch / "truth.json") << R"([
        {"probe": "probes/probe-00.json", "individual": null},
        {"probe": "probes/probe-01.json", "individual": "references/ind-093.json"},
        {"probe": "probes/probe-02.json", "individual": "ind-073"}])";
    const ToolRun run = runWith({"evaluate", scratch / "catalogue", "--probes", scratch / "probes",
                                 "--truth", scratch / "truth.json", "-o", scratch / "o"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json summary =
        nlohmann::json::parse(readFile(scratch.path() / "o/summary.json"));
    EXPECT_EQ(summary.at("probes"), 3);
    EXPECT_EQ(summary.at("new_probes"), 1);
    EXPECT_EQ(summary.at("top1"), 1.0);
    EXPECT_EQ(summary.at("false_acceptance"), 0.0);  // the new animal's best is far off
    const std::vector<std::string> ranks = lines(readFile(scratch.path() / "o/ranks.csv"));
    ASSERT_EQ(ranks.size(), 4u);
    EXPECT_TRUE(std::regex_match(
        ranks[1], std::regex(".*probe-00\\.json,,,,ind-[0-9]+,[0-9.e+]+,all encounters")))
        << ranks[1];
}

TEST(Evaluate, WarnsOfAProbeThatIsItselfInTheCatalogue) {
    ScratchFolder scratch;
    fs::copy(kSample / "references", scratch.path() / "catalogue");
    fs::copy_file(kSample / "probes/probe-01.json", scratch.path() / "catalogue/probe-01.json");
    const ToolRun run =
        runWith({"evaluate", scratch / "catalogue", "--probes", (kSample / "probes").string(),
                 "--truth", (kSample / "truth.json").string(), "-o", scratch / "o"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.err)[0], (kSample / "probes/probe-01.json").string() +
                                     ": warning: the same print as encounter " +
                                     scratch / "catalogue/probe-01.json" +
                                     " of the catalogue, which it will match");
}

// ---- duplicates -----------------------------------------------------------------------------

// The sample's 200 individuals and its three probes as individuals of their own: planted
// duplicates of ind-113, ind-093 and ind-073.
fs::path plantedCatalogue(const ScratchFolder& scratch) {
    const fs::path folder = scratch.path() / "planted";
    fs::copy(kSample / "references", folder);
    for (const fs::directory_entry& e : fs::directory_iterator(kSample / "probes"))
        fs::copy_file(e.path(), folder / e.path().filename());
    return folder;
}

TEST(Duplicates, FindsThePlantedDuplicatesUnderTheExactHeaderWithoutSelfPairs) {
    ScratchFolder scratch;
    const std::string folder = plantedCatalogue(scratch).string();
    const ToolRun run = runWith({"duplicates", folder, "--below", "50", "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_GE(rows.size(), 4u) << run.out;
    EXPECT_EQ(rows[0],
              "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,"
              "pairs_ba,scope");
    std::string planted;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> f;
        std::stringstream row(rows[i]);
        for (std::string field; std::getline(row, field, ',');) f.push_back(field);
        ASSERT_EQ(f.size(), 9u) << rows[i];
        EXPECT_EQ(f[8], "all encounters") << rows[i];
        EXPECT_NE(f[1], f[3]) << "a pair of one individual: " << rows[i];
        EXPECT_NE(f[0], f[2]) << "an encounter with itself: " << rows[i];
        EXPECT_GE(std::stoi(f[6]), 5) << "the default --min-pairs: " << rows[i];
        EXPECT_GE(std::stoi(f[7]), 5) << "the default --min-pairs: " << rows[i];
        planted += f[1] + "=" + f[3] + " ";
    }
    for (const char* pair : {"ind-113=probe-00", "ind-093=probe-01", "ind-073=probe-02"})
        EXPECT_NE(planted.find(pair), std::string::npos) << pair << " in " << planted;
    EXPECT_TRUE(std::regex_search(
        run.err,
        std::regex("^[0-9]+ pairs below 50; 203 of 203 encounters searched \\(shard 1/1\\)")))
        << run.err;
}

TEST(Duplicates, MergedShardsGiveExactlyTheWholeSearch) {
    ScratchFolder scratch;
    const std::string folder = plantedCatalogue(scratch).string();
    // A limit that keeps many chance pairs too, some below in one direction only.
    const ToolRun whole = runWith({"duplicates", folder, "--below", "130", "--format", "csv"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_GT(lines(whole.out).size(), 10u);
    for (int n : {1, 2, 3, 7}) {
        std::vector<std::string> merge{"duplicates", "merge", "--format", "csv"};
        for (int i = 1; i <= n; ++i) {
            const std::string shard = std::to_string(i) + "/" + std::to_string(n);
            const ToolRun part = runWith(
                {"duplicates", folder, "--below", "130", "--format", "csv", "--shard", shard});
            ASSERT_EQ(part.status, 0) << part.err;
            const std::string file = scratch / ("part-" + std::to_string(i) + ".csv");
            std::ofstream(file, std::ios::binary) << part.out;
            merge.push_back(file);
        }
        const ToolRun merged = runWith(merge);
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.out, whole.out) << n << " shards";
    }
    // A part left from an earlier run, with another limit, shares no pair with the others yet
    // is refused: the merge would miss the pairs only this run's part holds.
    const ToolRun earlier =
        runWith({"duplicates", folder, "--below", "120", "--format", "csv", "--shard", "7/7"});
    ASSERT_EQ(earlier.status, 0) << earlier.err;
    std::ofstream(scratch / "part-7.csv", std::ios::binary) << earlier.out;
    std::vector<std::string> stale{"duplicates", "merge"};
    for (int i = 1; i <= 7; ++i) stale.push_back(scratch / ("part-" + std::to_string(i) + ".csv"));
    const ToolRun refused = runWith(stale);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("part-7.csv: a part of another search than "), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("other settings (below=120 "), std::string::npos) << refused.err;
    // So is one of another --min-pairs.
    const ToolRun fewerPairs = runWith({"duplicates", folder, "--below", "130", "--min-pairs", "0",
                                        "--format", "csv", "--shard", "7/7"});
    ASSERT_EQ(fewerPairs.status, 0) << fewerPairs.err;
    std::ofstream(scratch / "part-7.csv", std::ios::binary) << fewerPairs.out;
    const ToolRun refusedToo = runWith(stale);
    EXPECT_EQ(refusedToo.status, 2);
    EXPECT_NE(refusedToo.err.find("other settings (below=130 min-pairs=0 "), std::string::npos)
        << refusedToo.err;
    // The other formats hold the same rows.
    const ToolRun jsonl = runWith({"duplicates", folder, "--below", "130", "--format", "jsonl"});
    EXPECT_EQ(lines(jsonl.out).size() + 1, lines(whole.out).size());
    const ToolRun table = runWith({"duplicates", folder, "--below", "130"});
    EXPECT_EQ(lines(table.out).size(), lines(whole.out).size());
}

TEST(Duplicates, MergeRefusesWhatIsNotAPartAndAPartTwice) {
    ScratchFolder scratch;
    const std::string header =
        "encounter_a,individual_a,encounter_b,individual_b,score_ab,score_ba,pairs_ab,pairs_ba,"
        "scope\n";
    const std::string stamp =
        "# trel-compare duplicates part 1/1; catalogue 0123456789abcdef; "
        "below=2 min-pairs=5 mode=2\n";
    const std::string row = "a.json,A,b.json,B,1.5,inf,7,3,where side=left\n";
    std::ofstream(scratch / "good.csv") << stamp << header << row;
    std::ofstream(scratch / "whole.csv") << header << row;
    std::ofstream(scratch / "header.csv") << stamp << "probe,rank\n";
    std::ofstream(scratch / "fields.csv") << stamp << header << "a.json,A,b.json,B,1.5,2,7\n";
    std::ofstream(scratch / "score.csv") << stamp << header << "a.json,A,b.json,B,low,2,7,7,x\n";
    struct Case {
        std::vector<std::string> parts;
        std::string error;
    };
    const std::vector<Case> cases{
        {{scratch / "whole.csv"},
         scratch / "whole.csv" +
             ": not a part of a sharded search (duplicates --shard I/N --format csv writes one, "
             "its first line \"# trel-compare duplicates part I/N; ...\")\n"},
        {{scratch / "header.csv"},
         scratch / "header.csv" + ": not a part of a duplicate search: the header must be "
                                  "encounter_a,individual_a,encounter_b,individual_b,score_ab,"
                                  "score_ba,pairs_ab,pairs_ba,scope\n"},
        {{scratch / "fields.csv"}, scratch / "fields.csv" + ": row 1: must have 9 fields, not 7\n"},
        {{scratch / "score.csv"},
         scratch / "score.csv" + ": row 1: the scores must be numbers, inf or nan\n"},
        {{scratch / "good.csv", scratch / "good.csv"},
         scratch / "good.csv" + ": shard 1/1 is also " + scratch / "good.csv" + "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"duplicates", "merge"};
        args.insert(args.end(), c.parts.begin(), c.parts.end());
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
    }
    const ToolRun good = runWith({"duplicates", "merge", scratch / "good.csv", "--format", "csv"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, header + row);
    EXPECT_EQ(good.err, "merged 1 parts: 1 pairs; where side=left\n");
    // The table states the scope above its rows, as the search's own table does.
    const ToolRun table = runWith({"duplicates", "merge", scratch / "good.csv"});
    EXPECT_EQ(lines(table.out).front(), "where side=left");
}

TEST(Duplicates, RefusesABadShardAndAMissingLimit) {
    const std::string references = (kSample / "references").string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"duplicates", references},
         "duplicates: give the catalogue and --below X (or: "
         "duplicates merge PART.csv...)\n"},
        {{"duplicates", references, "--below", "5", "--shard", "0/4"},
         "duplicates: --shard must be I/N with 1 <= I <= N, such as 3/16\n"},
        {{"duplicates", references, "--below", "5", "--shard", "5/4"},
         "duplicates: --shard must be I/N with 1 <= I <= N, such as 3/16\n"},
        {{"duplicates", references, "--below", "5", "--format", "json"},
         "duplicates: --format must be table, csv, tsv, jsonl or xlsx\n"},
        {{"duplicates", references, "--below", "5", "--min-pairs", "-1"},
         "--min-pairs: Value -1 not in range 0 to 100\nRun with --help for more information.\n"},
    };
    for (const auto& [args, error] : cases) {
        const ToolRun run = runWith(args);
        EXPECT_EQ(run.status, 2) << error;
        EXPECT_EQ(run.err, error);
    }
}

}  // namespace
}  // namespace trel::tool
