// Writes the golden compare cases: builds each case's prints below, runs compareArrays (the
// call the JNI export makes) and records the arguments with the results, bit for bit.
//
//   golden_cases <file>           writes the cases to <file>
//   golden_cases --check <file>   exits non-zero iff <file> differs from what it would write
//
// Regenerate the committed fixture after a deliberate change of results:
//   cmake --preset dev && cmake --build --preset dev --target regenerate-golden
//
// The cases: identical prints; a pure translation (mode 2); rotation, scale and jitter with
// dropped, extra and degenerate elements; mode 0; mode 3 with values; anchors only (counts 0);
// a pair-code array longer than needed; collinear probe anchors; anchors so noisy that the
// triplet refinement has to find the alignment; tight thresholds; a large overlap; an unknown
// mode; a reference larger than the probe. About half of all elements are elongated enough to
// have an orientation, so atan2 takes part in most scores.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GoldenCase.h"
#include "match/CompareArrays.h"
#include "model/Print.h"
#include "tests/support/Random.h"

namespace {

using golden::GoldenCase;

// splitmix64, whose sequence the fixture was written with.
using Random = trel::test::BasicRandom<trel::test::SplitMix64>;

constexpr double kDegree = 3.141592653589793 / 180.0;

struct Pt {
    double x, y;
};

// An element as its centre, the lengths of its two axes, the direction of the first axis
// (radians; the second axis crosses it at a right angle) and its value.
struct Shape {
    Pt centre;
    double len1, len2, theta, value;
};

std::vector<Pt> axisEnds(const Shape& s) {
    const double c = std::cos(s.theta), n = std::sin(s.theta);
    const double h1 = s.len1 / 2, h2 = s.len2 / 2;
    return {{s.centre.x - h1 * c, s.centre.y - h1 * n},
            {s.centre.x + h1 * c, s.centre.y + h1 * n},
            {s.centre.x + h2 * n, s.centre.y - h2 * c},
            {s.centre.x - h2 * n, s.centre.y + h2 * c}};
}

// An element record: four ends, then the value.
struct Record {
    Pt ends[4];
    double value;
};

Record toRecord(const Shape& s) {
    const std::vector<Pt> e = axisEnds(s);
    return {{e[0], e[1], e[2], e[3]}, s.value};
}

// The element array: the records, then the three spare records that the write-back fills. The
// spares' ninth doubles carry markers that must come back untouched.
std::vector<double> elementArray(const std::vector<Record>& records) {
    std::vector<double> out;
    for (const Record& r : records) {
        for (const Pt& p : r.ends) out.insert(out.end(), {p.x, p.y});
        out.push_back(r.value);
    }
    for (int spare = 0; spare < trel::kAnchorCount; ++spare) {
        out.insert(out.end(), trel::kAxisEndDoubles, -5.0);
        out.push_back(7000.0 + spare);
    }
    return out;
}

std::vector<double> anchorArray(const Pt (&a)[3]) {
    return {a[0].x, a[0].y, a[1].x, a[1].y, a[2].x, a[2].y};
}

std::vector<Shape> randomShapes(Random& random, int n) {
    std::vector<Shape> shapes;
    for (int i = 0; i < n; ++i) {
        Shape s;
        s.centre = {random.uniform(20, 380), random.uniform(20, 380)};
        s.len1 = random.uniform(4, 20);
        s.len2 = s.len1 * random.uniform(0.3, 1.0);  // below 0.666: oriented
        if (random.uniform(0, 1) < 0.5) std::swap(s.len1, s.len2);
        s.theta = random.uniform(0, 180) * kDegree;
        s.value = random.uniform(0, 1);
        shapes.push_back(s);
    }
    return shapes;
}

// How the probe is made from the reference.
struct Motion {
    double rotationDegrees = 0, scale = 1, dx = 0, dy = 0;
    double jitter = 0;        // each axis end moves by up to this much in x and y
    double anchorJitter = 0;  // likewise each probe anchor
    double valueNoise = 0;
    int dropEvery = 0;  // drop reference elements 0, n, 2n, ... (0: none)
    int keepEvery = 0;  // keep only reference elements 0, n, 2n, ... (0: all)
    int extra = 0;      // elements in the probe only
};

Pt move(const Motion& m, Pt p) {
    const double c = std::cos(m.rotationDegrees * kDegree) * m.scale;
    const double s = std::sin(m.rotationDegrees * kDegree) * m.scale;
    return {c * p.x - s * p.y + m.dx, s * p.x + c * p.y + m.dy};
}

Pt shake(Random& random, Pt p, double amount) {
    if (amount == 0) return p;
    return {p.x + random.uniform(-amount, amount), p.y + random.uniform(-amount, amount)};
}

// Fisher-Yates with our own generator, so that element order is not the reference's.
template <typename T>
void shuffle(Random& random, std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) {
        std::swap(v[i - 1], v[random.below(i)]);
    }
}

struct Scene {
    Pt refAnchors[3] = {{50, 60}, {350, 80}, {200, 340}};
    std::vector<Shape> shapes;
};

struct Built {
    std::vector<double> refAnchors, refElements, probeAnchors, probeElements;
    std::int32_t refCount, probeCount;
};

Built build(Random& random, const Scene& scene, const Motion& m) {
    Built b;
    std::vector<Record> ref;
    for (const Shape& s : scene.shapes) ref.push_back(toRecord(s));

    std::vector<Record> probe;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (m.dropEvery > 0 && i % static_cast<std::size_t>(m.dropEvery) == 0) continue;
        if (m.keepEvery > 0 && i % static_cast<std::size_t>(m.keepEvery) != 0) continue;
        Record r = ref[i];
        for (Pt& p : r.ends) p = shake(random, move(m, p), m.jitter);
        r.value += m.valueNoise == 0 ? 0 : random.uniform(-m.valueNoise, m.valueNoise);
        probe.push_back(r);
    }
    for (const Shape& s : randomShapes(random, m.extra)) {
        Record r = toRecord(s);
        for (Pt& p : r.ends) p = move(m, p);
        probe.push_back(r);
    }
    shuffle(random, probe);

    Pt probeAnchors[3];
    for (int i = 0; i < 3; ++i) {
        probeAnchors[i] = shake(random, move(m, scene.refAnchors[i]), m.anchorJitter);
    }
    b.refAnchors = anchorArray(scene.refAnchors);
    b.refElements = elementArray(ref);
    b.refCount = static_cast<std::int32_t>(ref.size());
    b.probeAnchors = anchorArray(probeAnchors);
    b.probeElements = elementArray(probe);
    b.probeCount = static_cast<std::int32_t>(probe.size());
    return b;
}

struct CaseRecipe {
    const char* name;
    std::uint64_t seed;
    int refElements;
    std::int32_t mode;
    Motion motion;
    // In the export's order: spread, ratio test, area ratio, angle, axis ratio, value.
    double thresholds[6] = {0.01, 1.5, 0.5, 40.0, 0.666, 0.25};
    int spareCodes = 0;  // pair-code entries beyond probeCount + 3
    bool collinearProbeAnchors = false;
    bool degenerateElement = false;  // one reference element with a zero-length first axis
};

const CaseRecipe kCases[] = {
    {.name = "identical-mode1", .seed = 1, .refElements = 12, .mode = 1, .motion = {}},
    {.name = "translated-mode2",
     .seed = 2,
     .refElements = 15,
     .mode = 2,
     .motion = {.dx = 35.5, .dy = -12.25}},
    {.name = "rotated-scaled-jittered-mode1",
     .seed = 3,
     .refElements = 20,
     .mode = 1,
     .motion = {.rotationDegrees = 30,
                .scale = 1.2,
                .dx = 10,
                .dy = -40,
                .jitter = 0.4,
                .anchorJitter = 0.5,
                .dropEvery = 5,
                .extra = 3},
     .degenerateElement = true},
    {.name = "mode0-all-compatible",
     .seed = 4,
     .refElements = 10,
     .mode = 0,
     .motion = {.rotationDegrees = -15, .dx = 5, .dy = 5, .jitter = 1.0}},
    {.name = "mode3-values",
     .seed = 5,
     .refElements = 16,
     .mode = 3,
     .motion = {.rotationDegrees = 8,
                .scale = 0.9,
                .dx = -20,
                .dy = 15,
                .jitter = 0.3,
                .valueNoise = 0.4}},
    {.name = "anchors-only",
     .seed = 6,
     .refElements = 0,
     .mode = 1,
     .motion = {.rotationDegrees = 20, .scale = 1.1, .dx = 3, .dy = 4}},
    {.name = "wide-pair-codes",
     .seed = 7,
     .refElements = 8,
     .mode = 1,
     .motion = {.rotationDegrees = 5, .dx = 1, .dy = 2, .jitter = 0.2},
     .spareCodes = 17},
    {.name = "collinear-probe-anchors",
     .seed = 8,
     .refElements = 10,
     .mode = 2,
     .motion = {.dx = 2, .dy = 2, .jitter = 0.1},
     .collinearProbeAnchors = true},
    {.name = "noisy-anchors-refined",
     .seed = 9,
     .refElements = 30,
     .mode = 1,
     .motion = {.rotationDegrees = -25,
                .scale = 1.05,
                .dx = 30,
                .dy = 10,
                .jitter = 0.3,
                .anchorJitter = 25,
                .dropEvery = 7,
                .extra = 2}},
    {.name = "tight-thresholds",
     .seed = 10,
     .refElements = 18,
     .mode = 1,
     .motion = {.rotationDegrees = 10, .dx = -5, .dy = 8, .jitter = 0.8, .anchorJitter = 0.3},
     .thresholds = {0.002, 3.0, 0.9, 5, 0.95, 0.25}},
    {.name = "large-overlap",
     .seed = 11,
     .refElements = 40,
     .mode = 1,
     .motion = {.rotationDegrees = 12,
                .scale = 0.95,
                .dx = 15,
                .dy = -10,
                .jitter = 0.5,
                .anchorJitter = 1.0,
                .dropEvery = 4,
                .extra = 6},
     .thresholds = {0.05, 1.5, 0.5, 40.0, 0.666, 0.25}},
    {.name = "unknown-mode-7",
     .seed = 12,
     .refElements = 10,
     .mode = 7,
     .motion = {.rotationDegrees = 45, .jitter = 0.2}},
    {.name = "reference-larger",
     .seed = 13,
     .refElements = 35,
     .mode = 1,
     .motion = {.rotationDegrees = -5,
                .dx = 4,
                .dy = 4,
                .jitter = 0.3,
                .anchorJitter = 0.2,
                .keepEvery = 3}},
};

GoldenCase makeCase(const CaseRecipe& recipe) {
    Random random(recipe.seed);
    Scene scene;
    scene.shapes = randomShapes(random, recipe.refElements);
    if (recipe.degenerateElement) scene.shapes[0].len1 = 0;
    Built b = build(random, scene, recipe.motion);
    if (recipe.collinearProbeAnchors) {
        b.probeAnchors = {10, 10, 110, 60, 210, 110};
    }

    GoldenCase c;
    c.name = recipe.name;
    c.mode = recipe.mode;
    std::copy(std::begin(recipe.thresholds), std::end(recipe.thresholds), c.thresholds);
    c.refAnchors = b.refAnchors;
    c.refCount = b.refCount;
    c.refElements = b.refElements;
    c.probeAnchors = b.probeAnchors;
    c.probeCount = b.probeCount;
    c.probeElements = b.probeElements;
    c.codeCapacity = b.probeCount + trel::kAnchorCount + recipe.spareCodes;

    trel::MatchSettings settings;
    settings.mode = c.mode;
    settings.spreadFactor = c.thresholds[0];
    settings.ratioTestFactor = c.thresholds[1];
    settings.minAreaRatio = c.thresholds[2];
    settings.maxAngleDiff = c.thresholds[3];
    settings.minAxisRatio = c.thresholds[4];
    settings.maxValueDiff = c.thresholds[5];

    c.refElementsOut = c.refElements;
    c.probeElementsOut = c.probeElements;
    c.codes.assign(static_cast<std::size_t>(c.codeCapacity), 12345);  // overwritten by the call
    const trel::CompareResult result =
        trel::compareArrays(settings, {c.refAnchors.data(), c.refCount, c.refElementsOut.data()},
                            {c.probeAnchors.data(), c.probeCount, c.probeElementsOut.data()},
                            c.codes.data(), c.codeCapacity);
    c.score = result.score;
    return c;
}

const char kHeader[] =
    "# Golden compare cases: the arguments of compare calls and the results of the Linux\n"
    "# build, doubles as the hex digits of their bits. Written by tests/golden/\n"
    "# GenerateGoldenCases.cpp, which describes the cases; do not edit. Regenerate with\n"
    "#   cmake --preset dev && cmake --build --preset dev --target regenerate-golden\n";

#ifdef GOLDEN_WITH_MINGW_ATAN2
constexpr char kMismatchHint[] =
    "computed with the Windows DLLs' atan2, which differs from glibc's in the last bit for a\n"
    "few arguments; choose that case's inputs so that its results do not depend on it";
#else
constexpr char kMismatchHint[] =
    "if the change of results is deliberate, regenerate the file:\n"
    "  cmake --preset dev && cmake --build --preset dev --target regenerate-golden";
#endif

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: golden_cases [--check] <file>\n");
        return 2;
    }
    const std::string path = argv[argc - 1];
    std::string text = kHeader;
    std::vector<GoldenCase> cases;
    for (const CaseRecipe& recipe : kCases) {
        cases.push_back(makeCase(recipe));
        text += golden::formatCase(cases.back());
    }
    if (!check) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        return out.good() ? 0 : 1;
    }

    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    const std::string committed = contents.str();
    if (committed == text) {
        std::printf("%s holds the %zu cases as computed here\n", path.c_str(), cases.size());
        return 0;
    }
    std::string differing = "the header or the order of the cases";
    for (const GoldenCase& c : cases) {
        if (committed.find(golden::formatCase(c)) == std::string::npos) {
            differing = "case " + c.name;
            break;
        }
    }
    std::fprintf(stderr, "%s differs from the cases as computed here, first in %s;\n%s\n",
                 path.c_str(), differing.c_str(), kMismatchHint);
    return 1;
}
