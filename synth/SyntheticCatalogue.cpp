#include "synth/SyntheticCatalogue.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <utility>

namespace trel::synth {
namespace {

constexpr double kPi = 3.141592653589793;
// A synthetic probe holds at most this many elements; extras beyond it are left out. Any size
// compares; the cap keeps a probe's refinement, which grows with the cube of its pairs, quick.
constexpr std::int32_t kMaxSyntheticProbe = 97;

using Record = std::array<double, kRecordSize>;

// Uniform and normal numbers from mt19937_64, whose sequence the standard fixes; the standard
// distributions are left to each library, which would make the files differ between them.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // In [0, 1), from the top 53 bits.
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    // In [0, n). REQUIRES: n > 0.
    std::size_t below(std::size_t n) {
        return std::min(static_cast<std::size_t>(uniform() * static_cast<double>(n)), n - 1);
    }
    bool chance(double p) { return uniform() < p; }
    // Box-Muller; 1 - u lies in (0, 1], so the logarithm is finite.
    double normal(double sigma) {
        const double u = uniform(), v = uniform();
        return sigma * std::sqrt(-2.0 * std::log(1.0 - u)) * std::cos(2.0 * kPi * v);
    }

private:
    std::mt19937_64 engine_;
};

struct Affine {
    double a, b, c, d, e, f;
    std::pair<double, double> apply(double x, double y) const {
        return {a * x + b * y + c, d * x + e * y + f};
    }
};

double hundredths(double x) {
    return std::round(x * 100.0) / 100.0;
}

// One element record: a random shape around (cx, cy) and a random value.
Record randomElement(Random& random, const SynthOptions& o, double cx, double cy) {
    const double first = random.uniform(o.minAxis, o.maxAxis);
    const double second = first * random.uniform(0.3, 1.0);
    const double theta = random.uniform(0.0, kPi);
    const double ux = std::cos(theta), uy = std::sin(theta);
    const double h1 = first / 2, h2 = second / 2;
    return {cx - ux * h1, cy - uy * h1, cx + ux * h1, cy + uy * h1,    cx + uy * h2,
            cy - ux * h2, cx - uy * h2, cy + ux * h2, random.uniform()};
}

Print randomIndividual(Random& random, const SynthOptions& o) {
    Print print;
    const double f = o.frame;
    const std::array<double, kAnchorDoubles> corners{0.2 * f, 0.25 * f, 0.8 * f,
                                                     0.2 * f, 0.5 * f,  0.85 * f};
    for (std::size_t i = 0; i < kAnchorDoubles; ++i)
        print.anchors[i] = corners[i] + random.uniform(-0.05, 0.05) * f;

    const auto wanted = static_cast<std::size_t>(o.minElements) +
                        random.below(static_cast<std::size_t>(o.maxElements - o.minElements + 1));
    std::vector<std::pair<double, double>> centres;
    const double margin = o.maxAxis;
    // Rejection sampling; a frame too small for the spacing ends up with fewer elements.
    for (int attempt = 0; centres.size() < wanted && attempt < 10000; ++attempt) {
        const double x = random.uniform(margin, f - margin), y = random.uniform(margin, f - margin);
        const bool spaced = std::all_of(centres.begin(), centres.end(), [&](const auto& c) {
            return std::hypot(c.first - x, c.second - y) >= o.minSpacing;
        });
        if (!spaced) continue;
        centres.emplace_back(x, y);
        const Record record = randomElement(random, o, x, y);
        print.records.insert(print.records.end(), record.begin(), record.end());
    }
    return print;
}

Affine randomTransform(Random& random, const SynthOptions& o) {
    const double theta = random.uniform(-o.maxRotationDegrees, o.maxRotationDegrees) * kPi / 180;
    const double scale = random.uniform(1.0 - o.maxScaleChange, 1.0 + o.maxScaleChange);
    const double shear = random.uniform(-o.maxShear, o.maxShear);
    const double cs = std::cos(theta) * scale, sn = std::sin(theta) * scale;
    // rotation * scale * [[1, shear], [0, 1]], about the frame's centre, then the shift.
    const double a = cs, b = cs * shear - sn, d = sn, e = sn * shear + cs;
    const double centre = o.frame / 2;
    const double dx = random.uniform(-o.maxShift, o.maxShift);
    const double dy = random.uniform(-o.maxShift, o.maxShift);
    return {a, b, centre + dx - a * centre - b * centre,
            d, e, centre + dy - d * centre - e * centre};
}

// Moves the point at xy[0], xy[1] by t and adds jitter to both coordinates.
void movePoint(Random& random, const Affine& t, double jitter, double* xy) {
    const auto [x, y] = t.apply(xy[0], xy[1]);
    xy[0] = x + random.normal(jitter);
    xy[1] = y + random.normal(jitter);
}

Print probeOf(Random& random, const SynthOptions& o, const Print& individual) {
    const Affine t = randomTransform(random, o);
    std::vector<Record> elements;
    for (std::int32_t k = 0; k < individual.count(); ++k) {
        const bool seen = !random.chance(o.missing);
        if (!seen) continue;
        Record record;
        std::copy_n(individual.records.begin() + kRecordSize * k, kRecordSize, record.begin());
        elements.push_back(record);
    }
    const auto extras =
        std::min(static_cast<std::int32_t>(std::lround(o.extra * individual.count())),
                 kMaxSyntheticProbe - static_cast<std::int32_t>(elements.size()));
    for (std::int32_t k = 0; k < extras; ++k) {
        const double x = random.uniform(0.0, o.frame), y = random.uniform(0.0, o.frame);
        elements.push_back(randomElement(random, o, x, y));
    }
    // The probe's own order, so that pairs never sit at matching positions by construction.
    for (std::size_t i = elements.size(); i > 1; --i)
        std::swap(elements[i - 1], elements[random.below(i)]);

    Print probe;
    probe.anchors = individual.anchors;
    for (std::size_t i = 0; i < kAnchorDoubles; i += 2) {
        movePoint(random, t, o.jitter, &probe.anchors[i]);
    }
    for (Record& record : elements) {
        for (std::size_t i = 0; i < kAxisEndDoubles; i += 2) {
            movePoint(random, t, o.jitter, &record[i]);
        }
        record[kValueIndex] += random.normal(o.valueJitter);
        probe.records.insert(probe.records.end(), record.begin(), record.end());
    }
    return probe;
}

void roundToHundredths(Print& print) {
    for (double& x : print.anchors) x = hundredths(x);
    for (double& x : print.records) x = hundredths(x);
}

// "2019-03-07": the day `offset` days after `first`.
std::string dayText(std::chrono::sys_days first, std::size_t offset) {
    const std::chrono::year_month_day day{first + std::chrono::days(offset)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// When, where and on which side each encounter and probe was seen, from `random` alone.
void addRecords(Random& random, SyntheticCatalogue& catalogue) {
    using namespace std::chrono;
    const sys_days catalogueStart = sys_days(year(2019) / January / 1);
    const auto catalogueDays =
        static_cast<std::size_t>((sys_days(year(2026) / January / 1) - catalogueStart).count());
    const sys_days seasonStart = sys_days(year(2026) / May / 1);
    const std::size_t seasonDays = 153;  // May to September
    const std::size_t sites = std::size(kSyntheticSites);
    std::vector<bool> left;  // each animal's side, the new ones after the catalogue's
    for (std::size_t a = 0; a < catalogue.individuals.size() + catalogue.newAnimals; ++a)
        left.push_back(random.chance(0.5));
    for (std::size_t i = 0; i < catalogue.individuals.size(); ++i) {
        std::vector<std::size_t> days;
        for (std::size_t k = 0; k <= catalogue.sightings[i].size(); ++k)
            days.push_back(random.below(catalogueDays));
        std::sort(days.begin(), days.end());  // the first encounter is the earliest
        std::vector<SightingRecord>& records = catalogue.encounterRecords.emplace_back();
        for (const std::size_t day : days)
            records.push_back({dayText(catalogueStart, day), random.below(sites), left[i], "", 0});
    }
    for (const std::size_t who : catalogue.truth) {
        const std::size_t day = random.below(seasonDays);
        catalogue.probeRecords.push_back(
            {dayText(seasonStart, day), random.below(sites), left[who], "", 0});
    }
}

// Half the records a local time between 05:00 and 18:59 with the sites' offset, most an
// observer, most a quality; from `random` alone.
void addCircumstances(Random& random, SightingRecord& record) {
    if (random.chance(0.5)) {
        char time[32];
        std::snprintf(time, sizeof time, "T%02zu:%02zu+10:00", 5 + random.below(14),
                      random.below(60));
        record.date += time;
    }
    if (!random.chance(0.1)) record.observer = kSyntheticObservers[random.below(3)];
    if (!random.chance(0.15)) record.quality = 1 + static_cast<int>(random.below(3));
}

}  // namespace

std::size_t newProbes(const SynthOptions& options) {
    return static_cast<std::size_t>(
        std::lround(options.newFraction * static_cast<double>(options.probes)));
}

SyntheticCatalogue synthesize(const SynthOptions& options) {
    Random random(options.seed);
    SyntheticCatalogue catalogue;
    catalogue.season = options.season;
    for (std::int32_t i = 0; i < options.individuals; ++i) {
        catalogue.individuals.push_back(randomIndividual(random, options));
    }
    // Nothing below draws a number the default options do not, so that they keep their prints.
    const auto spread = static_cast<std::size_t>(options.maxEncounters - options.minEncounters);
    catalogue.sightings.resize(catalogue.individuals.size());
    if (options.maxEncounters > 1) {
        for (std::size_t i = 0; i < catalogue.individuals.size(); ++i) {
            const std::size_t encounters = static_cast<std::size_t>(options.minEncounters) +
                                           (spread == 0 ? 0 : random.below(spread + 1));
            for (std::size_t k = 1; k < encounters; ++k)
                catalogue.sightings[i].push_back(
                    probeOf(random, options, catalogue.individuals[i]));
        }
    }
    // The probes of new animals, at random places among the probes: the first repeatedNew
    // animals twice each, the rest once.
    const std::size_t newCount = newProbes(options);
    const auto repeated = static_cast<std::size_t>(options.repeatedNew);
    catalogue.newAnimals = newCount - repeated;
    std::vector<Print> newAnimals;
    for (std::size_t a = 0; a < catalogue.newAnimals; ++a)
        newAnimals.push_back(randomIndividual(random, options));
    const auto probes = static_cast<std::size_t>(options.probes);
    std::vector<std::optional<std::size_t>> newAnimalAt(probes);
    if (newCount > 0) {
        std::vector<std::size_t> order(probes);
        for (std::size_t p = 0; p < probes; ++p) order[p] = p;
        for (std::size_t j = 0; j < newCount; ++j)
            std::swap(order[j], order[j + random.below(probes - j)]);
        for (std::size_t j = 0; j < newCount; ++j)
            newAnimalAt[order[j]] = j < 2 * repeated ? j / 2 : j - repeated;
    }
    for (std::size_t p = 0; p < probes; ++p) {
        if (newAnimalAt[p]) {
            catalogue.probes.push_back(probeOf(random, options, newAnimals[*newAnimalAt[p]]));
            catalogue.truth.push_back(catalogue.individuals.size() + *newAnimalAt[p]);
            continue;
        }
        const std::size_t who = random.below(catalogue.individuals.size());
        catalogue.probes.push_back(probeOf(random, options, catalogue.individuals[who]));
        catalogue.truth.push_back(who);
    }
    for (Print& print : catalogue.individuals) roundToHundredths(print);
    for (std::vector<Print>& prints : catalogue.sightings) {
        for (Print& print : prints) roundToHundredths(print);
    }
    for (Print& print : catalogue.probes) roundToHundredths(print);
    Random records(options.seed ^ 0x5ea5011ULL);
    addRecords(records, catalogue);
    Random circumstances(options.seed ^ 0x0b5e7e7ULL);
    for (std::vector<SightingRecord>& more : catalogue.encounterRecords) {
        for (SightingRecord& record : more) addCircumstances(circumstances, record);
    }
    for (SightingRecord& record : catalogue.probeRecords) addCircumstances(circumstances, record);
    return catalogue;
}

}  // namespace trel::synth
