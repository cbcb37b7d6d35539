// Synthetic catalogues: reproducible from the seed, within the requested sizes, and probes
// that really are their individuals moved (the identification tests check that they match).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "synth/SyntheticCatalogue.h"

namespace trel::synth {
namespace {

bool samePrints(const std::vector<Print>& a, const std::vector<Print>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].anchors != b[i].anchors || a[i].records != b[i].records) return false;
    }
    return true;
}

TEST(SyntheticCatalogue, SameSeedSamePrintsOtherSeedOtherPrints) {
    SynthOptions options;
    options.individuals = 20;
    options.probes = 4;
    const SyntheticCatalogue first = synthesize(options);
    const SyntheticCatalogue again = synthesize(options);
    EXPECT_TRUE(samePrints(first.individuals, again.individuals));
    EXPECT_TRUE(samePrints(first.probes, again.probes));
    EXPECT_EQ(first.truth, again.truth);

    options.seed = 2;
    const SyntheticCatalogue other = synthesize(options);
    EXPECT_FALSE(samePrints(first.individuals, other.individuals));
}

TEST(SyntheticCatalogue, SizesSpacingAndRoundingAreAsRequested) {
    SynthOptions options;
    options.individuals = 30;
    options.probes = 10;
    options.minElements = 10;
    options.maxElements = 14;
    options.missing = 0.2;
    options.extra = 0.25;
    const SyntheticCatalogue c = synthesize(options);
    ASSERT_EQ(c.individuals.size(), 30u);
    ASSERT_EQ(c.probes.size(), 10u);
    ASSERT_EQ(c.truth.size(), 10u);
    std::set<std::int32_t> counts;
    for (const Print& p : c.individuals) {
        counts.insert(p.count());
        for (std::int32_t i = 0; i < p.count(); ++i) {
            for (std::int32_t j = 0; j < i; ++j) {
                // Centres are the midpoints of the first axes; rounding moves them < 0.01.
                const double* a = &p.records[9 * static_cast<std::size_t>(i)];
                const double* b = &p.records[9 * static_cast<std::size_t>(j)];
                const double dx = (a[0] + a[2] - b[0] - b[2]) / 2,
                             dy = (a[1] + a[3] - b[1] - b[3]) / 2;
                EXPECT_GE(std::hypot(dx, dy), options.minSpacing - 0.01);
            }
        }
        for (double x : p.records) EXPECT_EQ(std::round(x * 100) / 100, x);
    }
    EXPECT_EQ(*counts.begin(), 10);
    EXPECT_EQ(*counts.rbegin(), 14);
    for (std::size_t i = 0; i < c.probes.size(); ++i) {
        ASSERT_LT(c.truth[i], c.individuals.size());
        const std::int32_t own = c.individuals[c.truth[i]].count();
        const std::int32_t extras = static_cast<std::int32_t>(std::lround(0.25 * own));
        EXPECT_LE(c.probes[i].count(), own + extras) << "probe " << i;
        EXPECT_GE(c.probes[i].count(), extras) << "probe " << i;
        EXPECT_NE(c.probes[i].anchors, c.individuals[c.truth[i]].anchors) << "probe " << i;
    }
}

SynthOptions seasonOptions() {
    SynthOptions options;
    options.individuals = 40;
    options.probes = 50;
    options.minEncounters = 2;
    options.maxEncounters = 5;
    options.newFraction = 0.1;
    options.repeatedNew = 2;
    return options;
}

TEST(SyntheticCatalogue, ASeasonHasEncountersNewAnimalsAndOneSideForEachAnimal) {
    const SyntheticCatalogue c = synthesize(seasonOptions());
    ASSERT_EQ(c.sightings.size(), 40u);
    std::set<std::size_t> counts;
    for (std::size_t i = 0; i < c.individuals.size(); ++i) {
        const std::size_t encounters = 1 + c.sightings[i].size();
        counts.insert(encounters);
        ASSERT_EQ(c.encounterRecords[i].size(), encounters);
        for (std::size_t k = 0; k < encounters; ++k) {
            const SightingRecord& record = c.encounterRecords[i][k];
            EXPECT_EQ(record.left, c.encounterRecords[i][0].left) << "individual " << i;
            EXPECT_LT(record.site, std::size(kSyntheticSites));
            const std::string day = record.date.substr(0, 10);
            EXPECT_TRUE(day >= "2019-01-01" && day <= "2025-12-31") << record.date;
            if (k > 0) {
                EXPECT_LE(c.encounterRecords[i][k - 1].date.substr(0, 10), day);
                // A sighting is the individual seen again, not a copy of its print.
                EXPECT_NE(c.sightings[i][k - 1].anchors, c.individuals[i].anchors);
            }
        }
    }
    EXPECT_EQ(*counts.begin(), 2u);
    EXPECT_EQ(*counts.rbegin(), 5u);

    // 5 probes of new animals, two of them seen twice: 3 animals.
    EXPECT_EQ(c.newAnimals, 3u);
    std::map<std::size_t, int> seen;
    for (std::size_t p = 0; p < c.probes.size(); ++p) {
        if (c.isNew(p)) ++seen[c.truth[p]];
        ASSERT_LT(c.truth[p], c.individuals.size() + c.newAnimals);
        const SightingRecord& record = c.probeRecords[p];
        const std::string day = record.date.substr(0, 10);
        EXPECT_TRUE(day >= "2026-05-01" && day <= "2026-09-30") << record.date;
        if (!c.isNew(p)) {
            EXPECT_EQ(record.left, c.encounterRecords[c.truth[p]][0].left);
        }
    }
    EXPECT_EQ(seen, (std::map<std::size_t, int>{{40, 2}, {41, 2}, {42, 1}}));
    // Two probes of one new animal show it as it is seen twice, not one file twice.
    std::vector<std::size_t> first;
    for (std::size_t p = 0; p < c.probes.size(); ++p)
        if (c.truth[p] == 40) first.push_back(p);
    EXPECT_NE(c.probes[first[0]].anchors, c.probes[first[1]].anchors);
}

// A season's records are as a field team writes them: some dates with the local time and its
// offset (early ones fall on the day before in UTC), most with an observer and a quality.
TEST(SyntheticCatalogue, ASeasonsRecordsHaveTimesObserversAndQualities) {
    const SyntheticCatalogue c = synthesize(seasonOptions());
    std::vector<SightingRecord> all = c.probeRecords;
    for (const std::vector<SightingRecord>& more : c.encounterRecords)
        all.insert(all.end(), more.begin(), more.end());
    // YYYY-MM-DD, or YYYY-MM-DDThh:mm+10:00 with hh from 05 to 18.
    const auto dateForm = [](const std::string& date) {
        const auto digits = [&](std::size_t at, std::size_t n) {
            return date.size() >= at + n &&
                   std::all_of(date.begin() + static_cast<std::ptrdiff_t>(at),
                               date.begin() + static_cast<std::ptrdiff_t>(at + n),
                               [](char ch) { return ch >= '0' && ch <= '9'; });
        };
        const bool day =
            digits(0, 4) && date[4] == '-' && digits(5, 2) && date[7] == '-' && digits(8, 2);
        if (date.size() == 10) return day;
        return day && date.size() == 22 && date[10] == 'T' && date.substr(11, 2) >= "05" &&
               date.substr(11, 2) <= "18" && date[13] == ':' && digits(14, 2) &&
               date.substr(14, 2) < "60" && date.substr(16) == "+10:00";
    };
    std::size_t timed = 0, beforeUtcMidnight = 0, unobserved = 0;
    std::set<int> qualities;
    for (const SightingRecord& record : all) {
        EXPECT_TRUE(dateForm(record.date)) << record.date;
        timed += record.date.size() > 10;
        beforeUtcMidnight += record.date.size() > 10 && record.date.substr(11, 2) < "10";
        unobserved += record.observer.empty();
        EXPECT_TRUE(record.observer.empty() ||
                    std::find(std::begin(kSyntheticObservers), std::end(kSyntheticObservers),
                              record.observer) != std::end(kSyntheticObservers))
            << record.observer;
        qualities.insert(record.quality);
    }
    EXPECT_GT(timed, all.size() / 4);
    EXPECT_LT(timed, all.size() * 3 / 4);
    EXPECT_GT(beforeUtcMidnight, 0u);
    EXPECT_GT(unobserved, 0u);
    EXPECT_LT(unobserved, all.size() / 4);
    EXPECT_EQ(qualities, (std::set<int>{0, 1, 2, 3}));
}

// The dates, sites and sides come from a sequence of their own, and a season's layout is the
// folder's business: neither moves a print.
TEST(SyntheticCatalogue, TheRecordsAndTheLayoutLeaveThePrintsAlone) {
    SynthOptions plain;
    plain.individuals = 30;
    plain.probes = 8;
    SynthOptions season = plain;
    season.season = true;
    const SyntheticCatalogue a = synthesize(plain), b = synthesize(season);
    EXPECT_TRUE(samePrints(a.individuals, b.individuals));
    EXPECT_TRUE(samePrints(a.probes, b.probes));
    EXPECT_EQ(a.truth, b.truth);
    EXPECT_EQ(a.newAnimals, 0u);
    for (const std::vector<Print>& more : a.sightings) EXPECT_TRUE(more.empty());
}

}  // namespace
}  // namespace trel::synth
