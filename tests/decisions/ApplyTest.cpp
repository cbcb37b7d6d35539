// decisions.csv applied to a catalogue: matches under their individuals with their
// photographs, new animals as new individuals (one seen twice as one), unsure ones pending;
// a bad file refused whole with every fault and the catalogue byte-identical; a dry run
// changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/EncounterFields.h"
#include "decisions/Apply.h"
#include "files/PrintFile.h"
#include "synth/SyntheticCatalogue.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace trel::decisions {
namespace {

namespace fs = std::filesystem;
using catalogue::Catalogue;
using catalogue::Encounter;
using catalogue::OpenMode;
using test::bytesOf;

std::string nameOf(std::size_t individual) {
    return "ind-" + std::to_string(individual);
}

// A catalogue of the synthetic individuals but two, and a batch of probe files beside the
// decisions: known animals, one new animal seen twice (a probe of it and its print itself),
// one new animal seen once.
class ApplyFixture : public testing::Test {
protected:
    void SetUp() override {
        synth::SynthOptions options;
        options.individuals = 12;
        options.probes = 8;
        options.seed = 22;
        synthetic_ = synth::synthesize(options);
        twice_ = synthetic_.truth[0];
        for (std::size_t i = 0; i < synthetic_.individuals.size(); ++i) {
            if (i != twice_ &&
                std::count(synthetic_.truth.begin(), synthetic_.truth.end(), i) == 0) {
                once_ = i;
                break;
            }
        }
        std::vector<Encounter> encounters;
        for (std::size_t i = 0; i < synthetic_.individuals.size(); ++i) {
            if (i == twice_ || i == once_) continue;
            Encounter e;
            e.individual = nameOf(i);
            e.path = nameOf(i) + ".json";
            e.print = synthetic_.individuals[i];
            encounters.push_back(std::move(e));
        }
        Result<Catalogue> created = Catalogue::open(catalogue(), OpenMode::Create);
        ASSERT_TRUE(created.value) << created.error;
        catalogue::ChangeNote import;
        import.importRoot = scratch_.path().string();
        ASSERT_TRUE(created.value->add(encounters, import).value);

        for (std::size_t k = 1; k < synthetic_.probes.size() && known_.size() < 3; ++k) {
            if (synthetic_.truth[k] == twice_) continue;
            known_.push_back(k);
            writeProbe("known-" + std::to_string(k), synthetic_.probes[k]);
        }
        writeProbe("new-a", synthetic_.probes[0]);
        writeProbe("new-b", synthetic_.individuals[twice_]);
        writeProbe("new-c", synthetic_.individuals[once_]);
        writeProbe("unsure", synthetic_.probes[known_[0]], "");
        writeProbe("copy", synthetic_.individuals[synthetic_.truth[known_[0]]]);
    }

    template <class T>
    using Result = files::Result<T>;

    std::string catalogue() const { return scratch_ / "cat.sqlite"; }
    std::string decisions() const { return scratch_ / "decisions.csv"; }

    void writeProbe(const std::string& stem, const Print& print, const std::string& image = "x",
                    const std::vector<files::PrintProperty>& fields = {}) {
        fs::create_directories(scratch_.path() / "batch");
        const std::string photo = image.empty() ? "" : stem + ".png";
        ASSERT_EQ(files::writePrintFile(scratch_ / ("batch/" + stem + ".json"), print, photo, true,
                                        fields),
                  std::nullopt);
    }

    void writeDecisions(const std::string& rows) {
        std::ofstream(decisions()) << "probe,decision,individual,name,reviewer,rank,score\n"
                                   << rows;
    }

    // The decisions of the season: each known probe a match with its true individual.
    std::string seasonRows() const {
        std::string rows;
        for (const std::size_t k : known_) {
            rows += "batch/known-" + std::to_string(k) + ".json,match," +
                    nameOf(synthetic_.truth[k]) + ",,kim,1,0.25\n";
        }
        rows += "batch/new-a.json,new,,,kim,,\nbatch/new-b.json,new,,,kim,,\n";
        rows += "batch/new-c.json,new,,,kim,,\nbatch/unsure.json,unsure,,,kim,,\n";
        return rows;
    }

    std::map<std::string, Encounter> encounters() const {
        Result<Catalogue> opened = Catalogue::open(catalogue(), OpenMode::ReadOnly);
        EXPECT_TRUE(opened.value) << opened.error;
        std::map<std::string, Encounter> byPath;
        Result<std::vector<Encounter>> all = opened.value->encounters();
        EXPECT_TRUE(all.value) << all.error;
        for (Encounter& e : all.value.value_or(std::vector<Encounter>{})) byPath[e.path] = e;
        return byPath;
    }

    ApplyOptions options() const {
        ApplyOptions o;
        o.by = "lee";
        o.year = 2027;
        o.joinBelow = 10;
        return o;
    }

    test::ScratchFolder scratch_;
    synth::SyntheticCatalogue synthetic_;
    std::size_t twice_ = 0, once_ = 0;
    std::vector<std::size_t> known_;
};

TEST_F(ApplyFixture, MatchesNewAnimalsAndARepeatBecomeOneChange) {
    ASSERT_EQ(known_.size(), 3u);
    writeDecisions(seasonRows());
    const ApplyReport report = applyDecisions(catalogue(), decisions(), options());
    ASSERT_TRUE(report.faults.empty()) << report.faults.front();
    EXPECT_EQ(report.matched, 3u);
    EXPECT_EQ(report.created, 2u);
    EXPECT_EQ(report.joined, 1u);
    EXPECT_EQ(report.newEncounters, 3u);
    EXPECT_EQ(report.pending, 1u);
    EXPECT_EQ(summaryLine(report),
              "applied: 3 matches, 2 new individuals (1 of them seen more than once, 3 "
              "encounters in all), 1 pending");
    ASSERT_EQ(report.probes.size(), 7u);
    EXPECT_EQ(report.probes.back().decision, "pending");
    EXPECT_EQ(report.probes.back().note, "unsure");

    const std::map<std::string, Encounter> all = encounters();
    for (const std::size_t k : known_) {
        const std::string path =
            nameOf(synthetic_.truth[k]) + "/known-" + std::to_string(k) + ".json";
        ASSERT_EQ(all.count(path), 1u) << path;
        EXPECT_EQ(all.at(path).individual, nameOf(synthetic_.truth[k]));
        // The photograph the probe names, relative to the catalogue's import root.
        EXPECT_EQ(all.at(path).image, "batch/known-" + std::to_string(k) + ".png");
    }
    EXPECT_EQ(all.at("new-2027-001/new-a.json").individual, "new-2027-001");
    EXPECT_EQ(all.at("new-2027-001/new-b.json").individual, "new-2027-001");
    EXPECT_EQ(all.at("new-2027-002/new-c.json").individual, "new-2027-002");

    Result<Catalogue> opened = Catalogue::open(catalogue(), OpenMode::ReadOnly);
    const std::vector<catalogue::HistoryRow> log = *opened.value->history().value;
    std::vector<catalogue::HistoryRow> applied;
    std::copy_if(log.begin(), log.end(), std::back_inserter(applied),
                 [](const catalogue::HistoryRow& r) { return r.what == "apply"; });
    ASSERT_EQ(applied.size(), 6u);
    EXPECT_EQ(applied[0].by, "lee");
    EXPECT_EQ(applied[0].item.rank, 1);
    EXPECT_EQ(applied[0].item.score, 0.25);
    EXPECT_EQ(applied[0].item.detail.rfind("match by kim (probe ", 0), 0u)
        << applied[0].item.detail;
    EXPECT_EQ(applied[4].item.detail.rfind("new individual also seen as batch/new-a.json", 0), 0u)
        << applied[4].item.detail;
}

TEST_F(ApplyFixture, NamesAlternateNamesAndNoJoiningWithoutAThreshold) {
    {
        Result<Catalogue> opened = Catalogue::open(catalogue(), OpenMode::ReadWrite);
        ASSERT_TRUE(opened.value->rename(nameOf(synthetic_.truth[known_[0]]), "Nell").value);
        ASSERT_TRUE(opened.value->merge("Nell", nameOf(synthetic_.truth[known_[1]])).value);
    }
    writeDecisions("batch/known-" + std::to_string(known_[1]) + ".json,match," +
                   nameOf(synthetic_.truth[known_[1]]) + ",,,,\n" +
                   "batch/new-a.json,new,,Bella,,,\nbatch/new-b.json,new,,,,,\n"
                   "batch/new-c.json,new,,,,,\n");
    ApplyOptions o = options();
    o.joinBelow.reset();
    o.newNamePattern = "S{n:02}";
    const ApplyReport report = applyDecisions(catalogue(), decisions(), o);
    ASSERT_TRUE(report.faults.empty()) << report.faults.front();
    EXPECT_EQ(report.created, 3u);
    EXPECT_EQ(report.joined, 0u);
    const std::map<std::string, Encounter> all = encounters();
    EXPECT_EQ(all.at("Nell/known-" + std::to_string(known_[1]) + ".json").individual, "Nell");
    EXPECT_EQ(all.at("Bella/new-a.json").individual, "Bella");
    EXPECT_EQ(all.at("S01/new-b.json").individual, "S01");
    EXPECT_EQ(all.at("S02/new-c.json").individual, "S02");
}

// Cameras number their files afresh each survey: a second IMG_0001 of one animal, in the same
// batch or a later one, is filed under the next free name, not refused.
TEST_F(ApplyFixture, ACameraFileNameSeenAgainTakesTheNextFreeName) {
    const std::string nell = nameOf(synthetic_.truth[known_[0]]);
    for (std::size_t s = 0; s < 3; ++s) {
        const fs::path survey = scratch_.path() / "batch" / ("survey-" + std::to_string(s));
        fs::create_directories(survey);
        ASSERT_EQ(files::writePrintFile((survey / "IMG_0001.json").string(),
                                        synthetic_.probes[known_[s]], "", true),
                  std::nullopt);
    }
    writeDecisions("batch/survey-0/IMG_0001.json,match," + nell +
                   ",,,,\nbatch/survey-1/IMG_0001.json,match," + nell + ",,,,\n");
    ASSERT_TRUE(applyDecisions(catalogue(), decisions(), options()).faults.empty());
    writeDecisions("batch/survey-2/IMG_0001.json,match," + nell + ",,,,\n");
    const ApplyReport later = applyDecisions(catalogue(), decisions(), options());
    ASSERT_TRUE(later.faults.empty()) << later.faults.front();

    const std::map<std::string, Encounter> all = encounters();
    const std::vector<std::string> names = {"IMG_0001.json", "IMG_0001-2.json", "IMG_0001-3.json"};
    for (std::size_t s = 0; s < names.size(); ++s) {
        const Encounter& e = all.at(nell + "/" + names[s]);
        EXPECT_EQ(e.individual, nell);
        EXPECT_EQ(files::formatPrint(e.print), files::formatPrint(synthetic_.probes[known_[s]]))
            << names[s];
    }
}

// When and where a probe was seen, as its print file says, goes into the catalogue with it, so
// that the season's captures count in its histories; a field that does not parse is a fault.
TEST_F(ApplyFixture, AProbesFieldsComeIntoTheCatalogueWithIt) {
    const std::vector<files::PrintProperty> fields = {{"date", "2026-06-04T06:15+10:00"},
                                                      {"site", "Seal Bay"},
                                                      {"latitude", "-33.8921"},
                                                      {"longitude", "151.2775"},
                                                      {"side", "left"},
                                                      {"observer", "kim"},
                                                      {"quality", "2"}};
    const std::string known = "known-" + std::to_string(known_[0]);
    writeProbe(known, synthetic_.probes[known_[0]], "x", fields);
    writeProbe("new-c", synthetic_.individuals[once_], "x", {{"eventDate", "2026-07-01"}});
    writeDecisions("batch/" + known + ".json,match," + nameOf(synthetic_.truth[known_[0]]) +
                   ",,kim,1,0.25\nbatch/new-c.json,new,,Cleo,kim,,\n");
    const ApplyReport report = applyDecisions(catalogue(), decisions(), options());
    ASSERT_TRUE(report.faults.empty()) << report.faults.front();
    const std::map<std::string, Encounter> all = encounters();
    const Encounter& matched = all.at(nameOf(synthetic_.truth[known_[0]]) + "/" + known + ".json");
    std::vector<files::PrintProperty> stored;
    for (const catalogue::Field field : catalogue::kAllFields) {
        stored.emplace_back(catalogue::fieldName(field),
                            catalogue::fieldText(matched.fields, field));
    }
    EXPECT_EQ(stored, fields);
    EXPECT_EQ(catalogue::fieldText(all.at("Cleo/new-c.json").fields, catalogue::Field::Date),
              "2026-07-01");
    EXPECT_EQ(catalogue::fieldText(all.at("Cleo/new-c.json").fields, catalogue::Field::Side), "");

    // A probe manifest gives the fields its print file leaves empty, and must agree with it.
    std::ofstream(scratch_ / "batch/fields.csv") << "path,locationID,side,quality\n"
                                                 << "new-b.json,Gull Rock,right,3\n"
                                                 << "new-a.json,,right,\n";
    writeProbe("new-b", synthetic_.individuals[twice_], "x", {{"side", "right"}});
    writeDecisions("batch/new-b.json,new,,Bo,kim,,\n");
    ApplyOptions withManifest = options();
    withManifest.probeManifest = scratch_ / "batch/fields.csv";
    const ApplyReport listed = applyDecisions(catalogue(), decisions(), withManifest);
    ASSERT_TRUE(listed.faults.empty()) << listed.faults.front();
    const catalogue::EncounterFields bo = encounters().at("Bo/new-b.json").fields;
    EXPECT_EQ(catalogue::fieldText(bo, catalogue::Field::Site), "Gull Rock");
    EXPECT_EQ(catalogue::fieldText(bo, catalogue::Field::Side), "right");
    EXPECT_EQ(catalogue::fieldText(bo, catalogue::Field::Quality), "3");
    writeProbe("new-a", synthetic_.probes[0], "x", {{"side", "left"}});
    writeDecisions("batch/new-a.json,new,,,kim,,\n");
    const ApplyReport disagreeing = applyDecisions(catalogue(), decisions(), withManifest);
    EXPECT_EQ(disagreeing.faults,
              std::vector<std::string>{decisions() + ": row 1: " + (scratch_ / "batch/new-a.json") +
                                       ": side is \"right\" in the manifest and \"left\" in the "
                                       "print file"});

    writeProbe("new-a", synthetic_.probes[0], "x", {{"side", "up"}});
    writeDecisions("batch/new-a.json,new,,,kim,,\n");
    const std::string before = bytesOf(catalogue());
    const ApplyReport refused = applyDecisions(catalogue(), decisions(), options());
    ASSERT_EQ(refused.faults.size(), 1u);
    EXPECT_EQ(refused.faults[0].rfind(decisions() + ": row 1: " + (scratch_ / "batch/new-a.json") +
                                          ": key side: \"up\" is not a side",
                                      0),
              0u)
        << refused.faults[0];
    EXPECT_EQ(bytesOf(catalogue()), before);
}

TEST_F(ApplyFixture, ABadFileIsRefusedWholeWithEveryFaultAndADryRunChangesNothing) {
    const std::string before = bytesOf(catalogue());
    const std::string d = decisions();
    const std::string known = std::to_string(known_[0]);
    writeDecisions("batch/known-" + known + ".json,match,nobody,,,,\n" + "batch/known-" + known +
                   ".json,match,nobody,,,,\n" +
                   "batch/missing.json,new,,,,,\n"
                   "batch/copy.json,match," +
                   nameOf(0) +
                   ",,,,\n"
                   "batch/new-a.json,new,,IND-1,,,\n"
                   "batch/new-b.json,new,,,,,\n"
                   "batch/new-c.json,new,,,,,\n"
                   "batch/new-c.json,,,,,,\n");
    // The same print twice, under two names.
    fs::copy_file(scratch_.path() / "batch/new-c.json", scratch_.path() / "batch/new-c2.json");
    std::ofstream(d, std::ios::app) << "batch/new-c2.json,new,,,,,\n";
    const ApplyReport report = applyDecisions(catalogue(), d, options());
    const std::string copyOf = nameOf(synthetic_.truth[known_[0]]) + ".json";
    const std::vector<std::string> expected = {
        d + ": row 1: no individual nobody in the catalogue",
        d +
            ": row 3: probe batch/missing.json: no such print file, from the current folder or "
            "beside " +
            d,
        d + ": row 4: probe batch/copy.json is the same print as encounter " + copyOf +
            ", already in the catalogue",
        d + ": row 5: the new name IND-1 differs only by case or surrounding spaces from ind-1, "
            "which is in the catalogue",
        d + ": row 9: probe batch/new-c2.json is the same print as probe batch/new-c.json (row 7)",
    };
    EXPECT_EQ(report.faults, expected);
    EXPECT_EQ(bytesOf(catalogue()), before);

    writeDecisions(seasonRows());
    ApplyOptions dry = options();
    dry.dryRun = true;
    const ApplyReport planned = applyDecisions(catalogue(), d, dry);
    ASSERT_TRUE(planned.faults.empty()) << planned.faults.front();
    EXPECT_EQ(summaryLine(planned).rfind("would apply: 3 matches, 2 new individuals", 0), 0u)
        << summaryLine(planned);
    EXPECT_EQ(bytesOf(catalogue()), before);

    // Applied, the same file again is refused: its probes are in the catalogue now.
    ASSERT_TRUE(applyDecisions(catalogue(), d, options()).faults.empty());
    const std::string applied = bytesOf(catalogue());
    const ApplyReport again = applyDecisions(catalogue(), d, options());
    EXPECT_EQ(again.faults.size(), 6u);
    EXPECT_EQ(bytesOf(catalogue()), applied);
}

}  // namespace
}  // namespace trel::decisions
