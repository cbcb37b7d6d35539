// Synthetic prints for trying identification: a catalogue of random individuals and probes
// that are known individuals seen again, moved by a random affine transform, with jitter,
// missing and extra elements. For a season, individuals seen several times, probes of animals
// not in the catalogue, and when, where and on which side each was seen. The same options and seed
// give the same prints on a platform (the generator is mt19937_64 with our own distributions; only
// the library's log, cos and sin may round differently elsewhere). Pure function; safe on any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Print.h"

namespace trel::synth {

struct SynthOptions {
    std::uint64_t seed = 1;
    std::int32_t individuals = 200;
    std::int32_t probes = 3;
    // Elements of an individual, drawn uniformly from this range.
    std::int32_t minElements = 12;
    std::int32_t maxElements = 22;
    // Individuals lie in the square [0, frame]^2. Their anchors sit near the corners of one
    // triangle spanning most of the frame; element centres keep minSpacing from each other so
    // that a true pair is never ambiguous under the ratio test.
    double frame = 500.0;
    double minSpacing = 25.0;
    // First axis lengths; the second axis is 0.3 to 1 times the first.
    double minAxis = 6.0;
    double maxAxis = 16.0;
    // The probe's transform about the frame's centre: rotation, scale, shear, then a shift.
    double maxRotationDegrees = 25.0;
    double maxScaleChange = 0.15;  // scale in [1 - x, 1 + x]
    double maxShear = 0.05;
    double maxShift = 100.0;
    // Noise of the probe: standard deviation of every coordinate (anchors included) and of
    // every value, in coordinate units and value units.
    double jitter = 0.5;
    double valueJitter = 0.02;
    double missing = 0.15;  // chance that an element of the individual is not in the probe
    double extra = 0.15;    // elements not in the individual, as a share of its count
    // Encounters of each individual, drawn uniformly from this range: the first is the
    // individual's print as drawn, each further one a sighting of it, made as a probe is.
    std::int32_t minEncounters = 1;
    std::int32_t maxEncounters = 1;
    // The share of the probes (rounded to a count) that show animals not in the catalogue, and
    // how many of those animals are seen twice among them; the others are seen once.
    double newFraction = 0;
    std::int32_t repeatedNew = 0;
    // A season is written as one folder per individual, with manifests of dates, sites and
    // sides (synth/SyntheticFolder.h); the prints are the same either way.
    bool season = false;
};

// Where the synthetic animals are seen.
struct SyntheticSite {
    const char* name;
    double latitude, longitude;
};
inline constexpr SyntheticSite kSyntheticSites[] = {
    {"North Point", -33.8312, 151.2954}, {"Seal Bay", -33.8921, 151.2775},
    {"Long Reef", -33.7402, 151.3105},   {"Gull Rock", -33.9633, 151.2546},
    {"East Cove", -33.8025, 151.2961},
};

// Who photographed the synthetic animals.
inline constexpr const char* kSyntheticObservers[] = {"A. Okafor", "B. Lindqvist", "C. Tanaka"};

// When, where and on which side an encounter or a probe was seen, by whom and how well. Every
// sighting of an animal shows the side its print is of.
struct SightingRecord {
    // YYYY-MM-DD: the catalogue's from 2019 to 2025, the probes' in 2026; about half carry the
    // local time and its offset (YYYY-MM-DDThh:mm+10:00), early ones on the day before in UTC.
    std::string date;
    std::size_t site = 0;  // in kSyntheticSites
    bool left = true;
    std::string observer;  // one of kSyntheticObservers, or "" where none was written down
    int quality = 0;       // 1 to 3, or 0 where the photograph was not graded
};

struct SyntheticCatalogue {
    std::vector<Print> individuals;             // each individual's print, its first encounter
    std::vector<std::vector<Print>> sightings;  // [i]: the further encounters of individual i
    std::vector<Print> probes;
    // probes[i] shows individuals[truth[i]], or from individuals.size() on the new animal
    // truth[i] - individuals.size(), which is in no encounter.
    std::vector<std::size_t> truth;
    std::size_t newAnimals = 0;
    // [i][k]: encounter k of individual i (the first, then its sightings); [p]: probe p.
    std::vector<std::vector<SightingRecord>> encounterRecords;
    std::vector<SightingRecord> probeRecords;
    bool season = false;

    bool isNew(std::size_t probe) const { return truth[probe] >= individuals.size(); }
};

// Coordinates and values are rounded to hundredths, so that files written from the prints
// read back exactly as generated.
// The dates, sites and sides come from a random sequence of their own, and the times,
// observers and qualities from another, so that they never move the prints or each other: the
// default options give the same prints as before there were any.
// REQUIRES: 0 < individuals; 0 <= probes; 0 < minElements <= maxElements <= 80;
// 0 < minAxis <= maxAxis; the probabilities in [0, 1]; 0 < minEncounters <= maxEncounters;
// 0 <= 2 * repeatedNew <= newProbes(options).
SyntheticCatalogue synthesize(const SynthOptions& options);

// The probes of animals not in the catalogue: newFraction of the probes, rounded.
std::size_t newProbes(const SynthOptions& options);

}  // namespace trel::synth
