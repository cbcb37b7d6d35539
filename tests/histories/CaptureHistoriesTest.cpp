#include "histories/CaptureHistories.h"

#include <gtest/gtest.h>

#include <sstream>

#include "files/Csv.h"
#include "histories/HistoryFiles.h"
#include "histories/SecrFiles.h"
#include "tests/histories/SmallStudy.h"

namespace trel::histories {
namespace {

using study::Expected;
using study::ManifestRow;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == separator) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

Histories build(const catalogue::Scope& scope = {},
                std::optional<catalogue::Field> groupBy = std::nullopt) {
    const auto occasions = occasionsFromRows(study::occasionRows(), "occ.csv");
    EXPECT_TRUE(occasions.value) << occasions.error;
    return buildHistories(study::sightings(), occasions.value.value_or(std::vector<Occasion>{}),
                          {scope, groupBy});
}

void expectHistories(const Histories& histories, const Expected& expected) {
    ASSERT_EQ(histories.individuals.size(), expected.counts.size());
    auto want = expected.counts.begin();
    for (const IndividualHistory& individual : histories.individuals) {
        SCOPED_TRACE(individual.name);
        EXPECT_EQ(individual.name, want->first);
        EXPECT_EQ(std::vector<int>(individual.counts.begin(), individual.counts.end()),
                  want->second);
        EXPECT_EQ(individual.history(), study::history(want->second));
        EXPECT_EQ(catalogue::isoDate(individual.firstSeen),
                  expected.firstLast.at(individual.name).first);
        EXPECT_EQ(catalogue::isoDate(individual.lastSeen),
                  expected.firstLast.at(individual.name).second);
        const auto sites = expected.sites.find(individual.name);
        EXPECT_EQ(individual.sites,
                  sites == expected.sites.end() ? std::set<std::string>{} : sites->second);
        ++want;
    }
    std::size_t counted = 0;
    for (const auto& [name, counts] : expected.counts) {
        for (const int count : counts) counted += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(histories.counted, counted);
    EXPECT_EQ(histories.withoutDate, expected.withoutDate);
    EXPECT_EQ(histories.outsideOccasions, expected.outside);
    EXPECT_EQ(histories.individualsLeftOut, expected.leftOutIndividuals);
}

TEST(CaptureHistoriesTest, HistoriesMatchTheManifest) {
    const Histories histories = build();
    const Expected expected =
        study::expectedHistories(study::occasionRows(), [](const ManifestRow&) { return true; });
    expectHistories(histories, expected);
    // The manifest's own story, so that the independent count cannot drift with the code.
    EXPECT_EQ(histories.individuals.size(), 3u);  // Ash, Dune, O'Neil
    EXPECT_EQ(histories.withoutDate, 2u);         // Fern's and Ivy's
    EXPECT_EQ(histories.outsideOccasions, 2u);    // Fern in the gap, Gale before
    EXPECT_EQ(histories.individualsLeftOut, 3u);  // Fern, Gale, Ivy
    EXPECT_EQ(histories.outOfScope, 0u);
    EXPECT_EQ(summaryText(histories),
              "3 individuals on 3 occasions from 8 encounters; left out: 2 without a date, 2 "
              "outside the occasions, 3 individuals seen on no occasion");
}

TEST(CaptureHistoriesTest, ScopeLeavesEncountersOutAndCountsThem) {
    const auto scope = catalogue::Scope::parse({"side=left,"});
    ASSERT_TRUE(scope.value) << scope.error;
    const Histories histories = build(*scope.value);
    const Expected expected = study::expectedHistories(
        study::occasionRows(), [](const ManifestRow& row) { return row.side != "right"; });
    expectHistories(histories, expected);
    EXPECT_EQ(histories.outOfScope, 1u);
    EXPECT_EQ(histories.scope, "where side=left,");

    // Bins from the first date in scope: months, checked against the months of the text.
    const auto range = dateRange(study::sightings(), *scope.value);
    ASSERT_TRUE(range);
    EXPECT_EQ(catalogue::isoDate(range->first), "2023-12-01");
    EXPECT_EQ(catalogue::isoDate(range->second), "2024-10-31");
    const auto months = binOccasions({Every::Unit::Month, 0}, range->first, range->second);
    ASSERT_TRUE(months.value) << months.error;
    std::vector<std::vector<std::string>> rows = {{"occasion", "start", "end"}};
    for (const Occasion& o : *months.value) {
        rows.push_back({o.name, catalogue::isoDate(o.first), catalogue::isoDate(o.last)});
    }
    ASSERT_EQ(rows.size(), 1u + 11u);  // 2023-12 to 2024-10
    const Histories monthly = buildHistories(study::sightings(), *months.value, {*scope.value, {}});
    const Expected byMonth =
        study::expectedHistories(rows, [](const ManifestRow& row) { return row.side != "right"; });
    expectHistories(monthly, byMonth);
    // Independently of the bins: an individual's months are those of its dates' text.
    for (const IndividualHistory& individual : monthly.individuals) {
        std::set<std::size_t> monthsOfText;
        for (const ManifestRow& row : study::manifest()) {
            if (row.individual != individual.name || row.date.empty() || row.side == "right") {
                continue;
            }
            const int year = std::stoi(row.date.substr(0, 4));
            const int month = std::stoi(row.date.substr(5, 2));
            monthsOfText.insert(static_cast<std::size_t>((year - 2023) * 12 + month - 12));
        }
        std::set<std::size_t> seen;
        for (std::size_t k = 0; k < individual.counts.size(); ++k) {
            if (individual.counts[k] != 0) seen.insert(k);
        }
        EXPECT_EQ(seen, monthsOfText) << individual.name;
    }
}

TEST(CaptureHistoriesTest, BinsRunFromTheFirstToTheLastDateUnlessGiven) {
    const auto day = [](const char* iso) { return *catalogue::parseIsoDate(iso); };
    const Every week{Every::Unit::Days, 7};
    const auto all = binsOverSightings(week, {}, {}, study::sightings(), {});
    ASSERT_TRUE(all.value) << all.error;
    EXPECT_EQ(all.value->front().first, day("2023-12-01"));  // Gale's, the first date
    EXPECT_EQ(all.value->back().last, day("2024-10-31"));    // Ash's, the last
    const auto from = binsOverSightings(week, day("2024-04-01"), {}, study::sightings(), {});
    ASSERT_TRUE(from.value) << from.error;
    EXPECT_EQ(from.value->front().first, day("2024-04-01"));
    EXPECT_EQ(from.value->back().last, day("2024-10-31"));
    const auto to = binsOverSightings(week, {}, day("2024-01-31"), study::sightings(), {});
    ASSERT_TRUE(to.value) << to.error;
    EXPECT_EQ(to.value->front().first, day("2023-12-01"));
    EXPECT_EQ(to.value->back().last, day("2024-01-31"));

    const auto scope = catalogue::Scope::parse({"site=Z"});
    ASSERT_TRUE(scope.value);
    EXPECT_EQ(binsOverSightings(week, {}, {}, study::sightings(), *scope.value).error,
              "no encounter in scope (where site=Z) has a date to start the bins from; give "
              "--from and --to");
    EXPECT_TRUE(binsOverSightings(week, day("2024-01-01"), day("2024-01-31"), study::sightings(),
                                  *scope.value)
                    .value);
}

TEST(CaptureHistoriesTest, FormatsByName) {
    EXPECT_EQ(historyFormatNamed("mark"), HistoryFormat::Mark);
    EXPECT_EQ(historyFormatNamed("rmark"), HistoryFormat::Rmark);
    EXPECT_EQ(historyFormatNamed("secr"), HistoryFormat::Secr);
    EXPECT_EQ(historyFormatNamed("matrix"), HistoryFormat::Matrix);
    EXPECT_EQ(historyFormatNamed("MARK"), std::nullopt);
    EXPECT_EQ(historyFormatNamed("inp"), std::nullopt);
}

TEST(CaptureHistoriesTest, GroupsByTheFieldAtFirstCapture) {
    EXPECT_EQ(parseGroupField("site").value, catalogue::Field::Site);
    EXPECT_EQ(parseGroupField("date").error,
              "--groups \"date\": takes site, side, observer or quality");
    const Histories histories = build({}, catalogue::Field::Site);
    // Ash first at A, Dune first at B, O'Neil first (2024-07-15) where no site was written.
    EXPECT_EQ(histories.groups, (std::vector<std::string>{"", "A", "B"}));
    std::map<std::string, std::string> groups;
    for (const IndividualHistory& individual : histories.individuals) {
        groups[individual.name] = individual.group;
    }
    EXPECT_EQ(groups, (std::map<std::string, std::string>{
                          {"Ash 11", "A"}, {"Dune \"D\"", "B"}, {"O'Neil #2", ""}}));
}

TEST(CaptureHistoriesTest, MarkFileHoldsOneLinePerIndividual) {
    const auto scope = catalogue::Scope::parse({"side=left,"});
    ASSERT_TRUE(scope.value);
    const Histories histories = build(*scope.value);
    const Expected expected = study::expectedHistories(
        study::occasionRows(), [](const ManifestRow& row) { return row.side != "right"; });
    const auto file = lines(markFile(histories, {"season.sqlite"}));
    ASSERT_EQ(file.size(), 2 + expected.counts.size());
    EXPECT_EQ(file[0],
              "/* catalogue season.sqlite; occasions spring=2024-04-01..2024-05-15 "
              "summer=2024-05-16..2024-07-15 autumn=2024-09-01..2024-10-31; where side=left, */");
    EXPECT_EQ(file[1], "/* " + summaryText(histories) + " */");
    std::size_t i = 2;
    for (const auto& [name, counts] : expected.counts) {
        EXPECT_EQ(file[i++], "/* " + name + " */ " + study::history(counts) + " 1;");
    }

    // Grouped: one frequency column per group, in the order the header names them.
    const auto grouped = lines(markFile(build({}, catalogue::Field::Site), {"season.sqlite"}));
    ASSERT_EQ(grouped.size(), 6u);
    EXPECT_EQ(grouped[2], "/* groups by site: (none) A B */");
    EXPECT_EQ(grouped[3], "/* Ash 11 */ 101 0 1 0;");
    EXPECT_EQ(grouped[4], "/* Dune \"D\" */ 010 0 0 1;");
    EXPECT_EQ(grouped[5], "/* O'Neil #2 */ 011 1 0 0;");
}

TEST(CaptureHistoriesTest, MarkCommentsCannotBeClosedByANameOrScope) {
    catalogue::EncounterFields fields;
    catalogue::setField(fields, catalogue::Field::Date, "date", "2024-04-02");
    catalogue::setField(fields, catalogue::Field::Site, "site", "x*/y");
    const std::vector<Sighting> sightings = {{"a*/b/*c", fields}};
    const auto scope = catalogue::Scope::parse({"site=x*/y"});
    ASSERT_TRUE(scope.value);
    const auto occasions = occasionsFromRows(study::occasionRows(), "occ.csv");
    const auto file =
        lines(markFile(buildHistories(sightings, *occasions.value, {*scope.value, {}}), {"c"}));
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[2], "/* a* /b/ *c */ 100 1;");
    for (const std::string& line : file) {
        // Exactly one comment closes on each line: the one that was opened.
        EXPECT_EQ(line.find("*/"), line.rfind("*/")) << line;
    }
}

TEST(CaptureHistoriesTest, RmarkFileIsATableWithTheHistoryAsText) {
    const Histories histories = build({}, catalogue::Field::Site);
    const Expected expected =
        study::expectedHistories(study::occasionRows(), [](const ManifestRow&) { return true; });
    const auto file = lines(rmarkFile(histories, {"season.sqlite"}));
    ASSERT_EQ(file.size(), 3 + expected.counts.size());
    EXPECT_EQ(file[0], "# " + provenanceText(histories, {"season.sqlite"}));
    EXPECT_EQ(file[1], "# " + summaryText(histories));
    EXPECT_EQ(file[2], "ch\tfreq\tsite\tindividual");
    std::size_t i = 3;
    for (const auto& [name, counts] : expected.counts) {
        const auto row = split(file[i++], '\t');
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], study::history(counts));
        EXPECT_EQ(row[1], "1");
        EXPECT_EQ(row[3], name);
    }
}

TEST(CaptureHistoriesTest, MatrixFileCountsEncountersPerOccasion) {
    const Histories histories = build();
    const Expected expected =
        study::expectedHistories(study::occasionRows(), [](const ManifestRow&) { return true; });
    const std::string text = matrixFile(histories, {"season.sqlite"});
    const auto file = lines(text);
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[0], "# " + provenanceText(histories, {"season.sqlite"}));
    // What follows the two comment lines is CSV as any reader takes it.
    const std::size_t start = file[0].size() + file[1].size() + 2;
    const auto rows = files::parseCsv(std::string_view(text).substr(start), "matrix.csv");
    ASSERT_TRUE(rows.value) << rows.error;
    ASSERT_EQ(rows.value->size(), 1 + expected.counts.size());
    EXPECT_EQ(rows.value->front(), (files::CsvRow{"individual", "spring", "summer", "autumn",
                                                  "first_seen", "last_seen", "sites"}));
    std::size_t i = 1;
    for (const auto& [name, counts] : expected.counts) {
        const files::CsvRow& row = (*rows.value)[i++];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[0], name);
        for (std::size_t k = 0; k < counts.size(); ++k) {
            EXPECT_EQ(row[1 + k], std::to_string(counts[k])) << name << " occasion " << k;
        }
        EXPECT_EQ(row[4], expected.firstLast.at(name).first);
        EXPECT_EQ(row[5], expected.firstLast.at(name).second);
        const auto sites = expected.sites.find(name);
        EXPECT_EQ(row[6], std::to_string(sites == expected.sites.end() ? 0 : sites->second.size()));
    }
}

TEST(CaptureHistoriesTest, SecrFilesHoldOneRowPerDetectionAndTheDetectors) {
    const Histories histories = build();
    const Expected expected =
        study::expectedHistories(study::occasionRows(), [](const ManifestRow&) { return true; });
    const auto files = secrFiles(histories, {"season.sqlite"});
    ASSERT_TRUE(files.value) << files.error;
    EXPECT_EQ(files.value->zone, (UtmZone{60, false}));  // 174.7 east, south

    const auto captures = lines(files.value->captures);
    ASSERT_EQ(captures.size(), 4 + expected.detections.size());
    EXPECT_EQ(captures[0], "# " + provenanceText(histories, {"season.sqlite"}));
    EXPECT_EQ(captures[1], "# " + summaryText(histories) +
                               "; 1 encounter on an occasion has no site, so no detector");
    EXPECT_EQ(captures[2], "# projection EPSG:32760 (WGS 84 / UTM zone 60S), metres");
    EXPECT_EQ(captures[3], "# Session ID Occasion Detector");
    const auto quoted = [](const std::string& name) {
        if (name.find_first_of(" \"'#") == std::string::npos) return name;
        std::string out = "\"";
        for (const char c : name) out += c == '"' ? std::string("\\\"") : std::string(1, c);
        return out + "\"";
    };
    std::size_t i = 4;
    for (const auto& [name, occasion, site] : expected.detections) {
        EXPECT_EQ(captures[i++], "1 " + quoted(name) + " " + std::to_string(occasion) + " " + site);
    }

    const auto detectors = lines(files.value->detectors);
    ASSERT_EQ(detectors.size(), 4u + 3u);
    EXPECT_EQ(detectors[3], "# Detector X Y");
    // Each site at the mean of its positions, projected into the zone.
    const std::vector<LatLon> means = {{(-41.30 + -41.30) / 2, (174.80 + 174.78) / 2},
                                       {(-41.25 + -41.25) / 2, (174.70 + 174.72) / 2},
                                       {-41.20, 174.75}};
    const auto metres = projectToUtm({60, false}, means);
    ASSERT_TRUE(metres.value) << metres.error;
    const std::vector<std::string> names = {"A", "B", "C"};
    for (std::size_t d = 0; d < 3; ++d) {
        const auto row = split(detectors[4 + d], ' ');
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[0], names[d]);
        EXPECT_NEAR(std::stod(row[1]), (*metres.value)[d].x, 0.0005);
        EXPECT_NEAR(std::stod(row[2]), (*metres.value)[d].y, 0.0005);
    }
}

TEST(CaptureHistoriesTest, SecrRefusesASiteWithoutAPosition) {
    catalogue::EncounterFields fields;
    catalogue::setField(fields, catalogue::Field::Date, "date", "2024-04-02");
    catalogue::setField(fields, catalogue::Field::Site, "site", "Bay 4");
    const auto occasions = occasionsFromRows(study::occasionRows(), "occ.csv");
    const Histories histories = buildHistories({{{"a", fields}}}, *occasions.value, {});
    EXPECT_EQ(secrFiles(histories, {"c"}).error,
              "secr: site \"Bay 4\" has no latitude and longitude on any counted encounter");
    const Histories noSite = buildHistories({}, *occasions.value, {});
    EXPECT_EQ(secrFiles(noSite, {"c"}).error,
              "secr: no counted encounter has a site, so there is no detector");
}

}  // namespace
}  // namespace trel::histories
