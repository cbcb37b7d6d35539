// One comparison by the library's fast path or by the oracle (tests/reference), and everything
// it leaves behind, for holding the two to the same bits: FastPathTest and the benchmark
// CompareBench both compare this way.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "match/Compare.h"
#include "model/Element.h"
#include "model/FingerPrint.h"
#include "model/MatchPair.h"
#include "model/MatchSettings.h"
#include "model/Print.h"
#include "tests/reference/ReferenceMatcher.h"
#include "tests/support/Bits.h"

namespace trel::test {

enum class Path { fast, reference };

// Everything a comparison leaves behind.
struct Outcome {
    std::vector<MatchPair> pairs;  // the whole buffer, past the count too
    std::int32_t count = 0;
    std::vector<Element> probe, reference;
    double score = 0;
    std::int32_t matchCount = 0;
};

// Where two outcomes first differ, or "" when they are the same to the bit.
inline std::string firstDifference(const Outcome& a, const Outcome& b) {
    std::ostringstream out;
    if (!sameBits(a.score, b.score))
        out << "score " << a.score << " vs " << b.score;
    else if (a.matchCount != b.matchCount)
        out << "matchCount " << a.matchCount << " vs " << b.matchCount;
    else if (a.count != b.count)
        out << "pair count " << a.count << " vs " << b.count;
    else if (a.pairs.size() != b.pairs.size())
        out << "pair buffer " << a.pairs.size() << " vs " << b.pairs.size();
    if (!out.str().empty()) return out.str();
    for (std::size_t k = 0; k < a.pairs.size(); ++k) {
        const MatchPair &p = a.pairs[k], &q = b.pairs[k];
        if (p.probeIndex != q.probeIndex || p.refIndex != q.refIndex ||
            !sameBits(p.distance, q.distance)) {
            out << "pair " << k << ": (" << p.probeIndex << ", " << p.refIndex << ", " << p.distance
                << ") vs (" << q.probeIndex << ", " << q.refIndex << ", " << q.distance << ")";
            return out.str();
        }
    }
    auto elementsDiffer = [&](const char* which, const std::vector<Element>& x,
                              const std::vector<Element>& y) {
        if (x.size() != y.size()) {
            out << which << " element count " << x.size() << " vs " << y.size();
            return true;
        }
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (std::memcmp(&x[k], &y[k], sizeof(Element)) != 0) {
                out << which << " element " << k << " differs";
                return true;
            }
        }
        return false;
    };
    if (elementsDiffer("probe", a.probe, b.probe)) return out.str();
    elementsDiffer("reference", a.reference, b.reference);
    return out.str();
}

// A whole comparison (Compare::compareTwo or the oracle's) of two prints built from values, in
// two steps so that a benchmark can time the compare call alone.
class CompareRun {
public:
    CompareRun(const MatchSettings& settings, const Print& reference, const Print& probe)
        : settings_(settings),
          reference_(settings, reference.anchors.data(), reference.records.data(),
                     reference.count()),
          probe_(settings, probe.anchors.data(), probe.records.data(), probe.count()),
          pairs_(static_cast<std::size_t>(probe.count()) + kAnchorCount) {}

    // The compare call and nothing else; `options` go to the library's. REQUIRES: called once.
    void compare(Path path, const CompareOptions& options = {}) {
        if (path == Path::fast) {
            Compare::compareTwo(settings_, reference_, probe_, pairs_.data(), &count_, options);
        } else {
            reference::compareTwo(settings_, reference_, probe_, pairs_.data(), &count_);
        }
    }

    Outcome outcome() const {
        return {pairs_, count_, probe_.elts, reference_.elts, probe_.score, probe_.matchCount};
    }

private:
    const MatchSettings settings_;
    FingerPrint reference_, probe_;
    std::vector<MatchPair> pairs_;
    std::int32_t count_ = 0;
};

inline Outcome compareBy(Path path, const MatchSettings& settings, const Print& reference,
                         const Print& probe, const CompareOptions& options = {}) {
    CompareRun run(settings, reference, probe);
    run.compare(path, options);
    return run.outcome();
}

}  // namespace trel::test
