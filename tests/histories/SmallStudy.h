// A small study for the capture-history tests: a manifest of encounters, three occasions with a
// gap between the second and the third, and the histories worked out from the manifest's text
// alone (ISO dates compare as text), not through the code under test.
//
// What it holds: encounters on the first and last day of an occasion (one of them late in the
// evening at an offset that puts it on the next day in UTC), two encounters of one individual
// on one occasion at one site, an encounter without a date, individuals seen only in the gap
// or before the first occasion, names that need quoting in every format.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "histories/CaptureHistories.h"

namespace trel::histories::study {

struct ManifestRow {
    std::string individual;
    std::string date;
    std::string site;
    std::string latitude;
    std::string longitude;
    std::string side;
};

inline const std::vector<ManifestRow>& manifest() {
    static const std::vector<ManifestRow> rows = {
        {"Ash 11", "2024-04-01", "A", "-41.30", "174.80", "left"},              // first day
        {"Ash 11", "2024-05-15T23:30-04:00", "A", "-41.30", "174.78", "left"},  // last day
        {"Ash 11", "2024-10-31", "B", "-41.25", "174.70", "left"},              // last day
        {"Dune \"D\"", "2024-05-16", "B", "-41.25", "174.72", "left"},          // first day
        {"Dune \"D\"", "2024-06-20", "B", "", "", "left"},  // twice on one occasion and site
        {"Dune \"D\"", "2024-06-21T08:00", "A", "", "", ""},
        {"Fern", "", "A", "", "", "left"},            // no date
        {"Fern", "2024-08-10", "A", "", "", "left"},  // in the gap
        {"Gale", "2023-12-01", "C", "", "", "left"},  // before the first occasion
        {"O'Neil #2", "2024-09-15", "C", "-41.20", "174.75", "right"},
        {"O'Neil #2", "2024-07-15T06:00Z", "", "", "", "left"},  // last day, no site
        {"Ivy", "", "C", "", "", ""},                            // no date, and nothing else
    };
    return rows;
}

// occasion,start,end: inclusive, a gap from 2024-07-16 to 2024-08-31.
inline std::vector<std::vector<std::string>> occasionRows() {
    return {{"occasion", "start", "end"},
            {"spring", "2024-04-01", "2024-05-15"},
            {"summer", "2024-05-16", "2024-07-15"},
            {"autumn", "2024-09-01", "2024-10-31"}};
}

inline std::vector<Sighting> sightings() {
    std::vector<Sighting> out;
    for (const ManifestRow& row : manifest()) {
        const auto fields = catalogue::fieldsFromColumns({{"date", row.date},
                                                          {"site", row.site},
                                                          {"latitude", row.latitude},
                                                          {"longitude", row.longitude},
                                                          {"side", row.side}});
        EXPECT_TRUE(fields.value) << fields.error;
        out.push_back({row.individual, fields.value.value_or(catalogue::EncounterFields{})});
    }
    return out;
}

// What the histories must be, from the manifest's text.
struct Expected {
    std::map<std::string, std::vector<int>> counts;  // by individual, per occasion
    std::map<std::string, std::pair<std::string, std::string>> firstLast;
    std::map<std::string, std::set<std::string>> sites;
    std::set<std::tuple<std::string, std::size_t, std::string>> detections;  // 1-based occasion
    std::size_t withoutDate = 0;
    std::size_t outside = 0;
    std::size_t leftOutIndividuals = 0;
};

// REQUIRES: `keep(row)` says which rows are in scope.
template <class Keep>
Expected expectedHistories(const std::vector<std::vector<std::string>>& occasions, Keep keep) {
    Expected expected;
    std::set<std::string> inScope;
    for (const ManifestRow& row : manifest()) {
        if (!keep(row)) continue;
        inScope.insert(row.individual);
        if (row.date.empty()) {
            ++expected.withoutDate;
            continue;
        }
        const std::string day = row.date.substr(0, 10);
        bool counted = false;
        for (std::size_t k = 1; k < occasions.size(); ++k) {
            if (occasions[k][1] <= day && day <= occasions[k][2]) {
                auto& counts = expected.counts[row.individual];
                counts.resize(occasions.size() - 1);
                ++counts[k - 1];
                counted = true;
                if (!row.site.empty()) {
                    expected.sites[row.individual].insert(row.site);
                    expected.detections.emplace(row.individual, k, row.site);
                }
                auto [at, added] = expected.firstLast.try_emplace(row.individual, day, day);
                at->second.first = std::min(at->second.first, day);
                at->second.second = std::max(at->second.second, day);
            }
        }
        if (!counted) ++expected.outside;
    }
    expected.leftOutIndividuals = inScope.size() - expected.counts.size();
    return expected;
}

inline std::string history(const std::vector<int>& counts) {
    std::string ch;
    for (const int count : counts) ch += count > 0 ? '1' : '0';
    return ch;
}

}  // namespace trel::histories::study
