// Synthetic prints for trying identification: a catalogue of random individuals and probes
// that are known individuals seen again, moved by a random affine transform, with jitter,
// missing and extra elements. The same options and seed give the same prints on a platform
// (the generator is mt19937_64 with our own distributions; only the library's log, cos and
// sin may round differently elsewhere). Pure function; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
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
};

struct SyntheticCatalogue {
    std::vector<Print> individuals;
    std::vector<Print> probes;
    std::vector<std::size_t> truth;  // probes[i] shows individuals[truth[i]]
};

// Coordinates and values are rounded to hundredths, so that files written from the prints
// read back exactly as generated.
// REQUIRES: 0 < individuals; 0 <= probes; 0 < minElements <= maxElements <= 80;
// 0 < minAxis <= maxAxis; the probabilities in [0, 1].
SyntheticCatalogue synthesize(const SynthOptions& options);

}  // namespace trel::synth
