// A probe's typed fields: read from its print file's keys and its manifest row, each refused
// with one line when a value does not parse or the two disagree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/Probes.h"
#include "tests/support/ScratchFolder.h"

namespace trel::catalogue {
namespace {

// A probe's fields come from its print file's keys and from its manifest row: either may give
// one, both must agree, and a value that does not parse refuses that probe with one line
// naming the file, the key and the value.
TEST(ReadProbes, FieldsFromThePrintFileAndTheManifest) {
    const test::ScratchFolder folder;
    struct Case {
        const char* name;
        std::string keys;              // written into the print file beside "anchors"
        std::string manifest;          // the manifest row's side, site and date cells
        std::string side, site, date;  // the probe's fields, or
        std::string line;              // the line that refuses it, after "FILE: "
    };
    const std::vector<Case> cases = {
        {"in the file", R"("side": "Left", "locationID": "B7", "date": "2025-06-03T10:15+02:00")",
         ",,", "left", "B7", "2025-06-03T10:15+02:00", ""},
        {"a number and null", R"("site": 12, "side": null)", ",,", "", "12", "", ""},
        {"none", "", ",,", "", "", "", ""},
        {"the manifest fills", R"("side": "right")", ",A,2025-06-04", "right", "A", "2025-06-04",
         ""},
        {"both alike", R"("side": "right")", "right,,", "right", "", "", ""},
        {"bad side", R"("side": "up")", ",,", "", "", "", R"(key side: "up" is not a side)"},
        {"bad date", R"("eventDate": "2025-02-30")", ",,", "", "", "",
         R"(key eventDate: "2025-02-30" is not a date)"},
        {"not text", R"("site": ["A"])", ",,", "", "", "",
         "key site: must be a string or a number"},
        {"aliases disagree", R"("site": "A", "locationID": "B")", ",,", "", "", "",
         R"(keys locationID and site disagree ("B" and "A"))"},
        {"manifest disagrees", R"("side": "right")", "left,,", "", "", "",
         R"(side is "left" in the manifest and "right" in the print file)"},
    };
    std::string manifest = "path,side,site,date,notes\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "p" + std::to_string(i) + ".json";
        std::ofstream(folder / name) << "{" << cases[i].keys << (cases[i].keys.empty() ? "" : ",")
                                     << R"("anchors": [[0, 0], [100, 0], [0, 100]], "elements": [)"
                                     << R"({"axis1": [[10, 10], [20, 20]], "axis2": [[10, 20],)"
                                     << R"( [20, 10]], "value": 0}]})";
        manifest += name + "," + cases[i].manifest + ",ignored\n";
    }
    std::ofstream(folder / "probes.csv") << manifest;
    const Result<std::vector<ProbeSource>> listed = listProbeManifest(folder / "probes.csv");
    ASSERT_TRUE(listed.value) << listed.error;
    const BatchProbes batch = readProbes({}, *listed.value);

    std::size_t probe = 0, line = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string file = folder / ("p" + std::to_string(i) + ".json");
        if (!c.line.empty()) {
            ASSERT_LT(line, batch.lines.size());
            EXPECT_EQ(batch.lines[line++].rfind(file + ": " + c.line, 0), 0u)
                << batch.lines[line - 1];
            continue;
        }
        ASSERT_LT(probe, batch.probes.size());
        const Probe& read = batch.probes[probe++];
        EXPECT_EQ(read.name, file);
        EXPECT_EQ(fieldText(read.fields, Field::Side), c.side);
        EXPECT_EQ(read.fields.site, c.site);
        EXPECT_EQ(fieldText(read.fields, Field::Date), c.date);
    }
    EXPECT_EQ(probe, batch.probes.size());
    EXPECT_EQ(line, batch.lines.size());
    EXPECT_EQ(batch.unusable, line);

    // A manifest value that does not parse refuses the manifest, naming its row and column.
    std::ofstream(folder / "bad.csv") << "path,quality\np0.json,5\n";
    EXPECT_EQ(listProbeManifest(folder / "bad.csv").error,
              (folder / "bad.csv") + ": row 2: column quality: \"5\" is not a quality (1, 2 or 3)");
    std::ofstream(folder / "header.csv") << "path,side\n";
    EXPECT_EQ(listProbeManifest(folder / "header.csv").error,
              (folder / "header.csv") + ": lists no probe");
    std::ofstream(folder / "nopath.csv") << "print,side\np0.json,left\n";
    EXPECT_EQ(listProbeManifest(folder / "nopath.csv").error,
              (folder / "nopath.csv") + ": the header has no \"path\" column");
}

}  // namespace
}  // namespace trel::catalogue
