/*
 * Converts golden cases between GoldenCase values and their line-based text, keeping every double
 * as raw bits so that a round trip loses nothing. The formatter writes one line per field; the
 * parser is a small state machine that is either between cases or filling one GoldenCase, and
 * dispatches on the first word of each line. A case reaches the caller's vector only at its "end"
 * line, after its array sizes have been checked against its counts.
 */
#include "GoldenCase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace golden {

namespace {

// Fills the string from the right, four bits at a time, so the most significant digit comes first
// whatever the byte order: 1.0 gives 3ff0000000000000. The memcpy reads the bits without breaking
// the aliasing rules.
std::string hexBits(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, bits >>= 4) s[static_cast<std::size_t>(i)] = digits[bits & 15];
    return s;
}

// Accepts just what hexBits writes: exactly 16 digits, lowercase. Sixteen digits fill the 64 bits
// exactly, so the shift never pushes one out. On failure *v is left unset.
bool parseHexBits(const std::string& token, double* v) {
    if (token.size() != 16) return false;
    std::uint64_t bits = 0;
    for (char ch : token) {
        int digit;
        if (ch >= '0' && ch <= '9') {
            digit = ch - '0';
        } else if (ch >= 'a' && ch <= 'f') {
            digit = ch - 'a' + 10;
        } else {
            return false;
        }
        bits = bits << 4 | static_cast<std::uint64_t>(digit);
    }
    std::memcpy(v, &bits, sizeof bits);
    return true;
}

void putDoubles(std::ostringstream& out, const char* key, const double* v, std::size_t n) {
    out << key;
    for (std::size_t i = 0; i < n; ++i) out << ' ' << hexBits(v[i]);
    out << '\n';
}

void putDoubles(std::ostringstream& out, const char* key, const std::vector<double>& v) {
    putDoubles(out, key, v.data(), v.size());
}

// Reads the rest of a line's tokens as doubles or as 32-bit integers.
bool readDoubles(std::istringstream& in, std::vector<double>* v) {
    // Clearing first means a repeated key replaces the earlier values instead of adding to them. A
    // line without values gives an empty vector and succeeds; sizes are judged later.
    v->clear();
    std::string token;
    while (in >> token) {
        double d;
        if (!parseHexBits(token, &d)) return false;
        v->push_back(d);
    }
    return true;
}

bool readInts(std::istringstream& in, std::vector<std::int32_t>* v) {
    v->clear();
    long long n;
    while (in >> n) {
        // Reading into a wider type lets a value such as 3000000000 be rejected here rather than
        // wrapped by the cast.
        if (n < INT32_MIN || n > INT32_MAX) return false;
        v->push_back(static_cast<std::int32_t>(n));
    }
    // The loop also stops at a token that is not a number. In "1 2 x" extraction fails at x before
    // the end of the line, so eof() is false and the line is refused.
    return in.eof();
}

bool readOneInt(std::istringstream& in, std::int32_t* n) {
    std::vector<std::int32_t> v;
    if (!readInts(in, &v) || v.size() != 1) return false;
    *n = v[0];
    return true;
}

// The shape every complete case must have, so that a truncated file is an error, not a pass.
bool complete(const GoldenCase& c) {
    // Nine doubles for each element plus three more elements: a count of 2 needs 9 * (2 + 3) = 45
    // values. The count is widened before the addition so that a large one cannot overflow 32
    // bits.
    const auto records = [](std::int32_t count) {
        return 9 * (static_cast<std::size_t>(count) + 3);
    };
    // The sign checks must stay ahead of the size comparisons: && stops at a negative count before
    // it is converted to a huge unsigned size.
    return c.refAnchors.size() == 6 && c.probeAnchors.size() == 6 && c.refCount >= 0 &&
           c.probeCount >= 0 && c.refElements.size() == records(c.refCount) &&
           c.probeElements.size() == records(c.probeCount) &&
           c.refElementsOut.size() == c.refElements.size() &&
           c.probeElementsOut.size() == c.probeElements.size() && c.codeCapacity >= 0 &&
           c.codes.size() == static_cast<std::size_t>(c.codeCapacity);
}

}  // namespace

std::string formatCase(const GoldenCase& c) {
    std::ostringstream out;
    // The parser reads the name back as a single token, so only a name without whitespace survives
    // the round trip.
    out << "case " << c.name << '\n';
    out << "mode " << c.mode << '\n';
    putDoubles(out, "thresholds", c.thresholds, 6);
    putDoubles(out, "refAnchors", c.refAnchors);
    out << "refCount " << c.refCount << '\n';
    putDoubles(out, "refElements", c.refElements);
    putDoubles(out, "probeAnchors", c.probeAnchors);
    out << "probeCount " << c.probeCount << '\n';
    putDoubles(out, "probeElements", c.probeElements);
    out << "codeCapacity " << c.codeCapacity << '\n';
    putDoubles(out, "score", &c.score, 1);
    out << "codes";
    for (std::int32_t code : c.codes) out << ' ' << code;
    out << '\n';
    putDoubles(out, "refElementsOut", c.refElementsOut);
    putDoubles(out, "probeElementsOut", c.probeElementsOut);
    out << "end\n";
    return out.str();
}

// Fields may come in any order between "case" and "end". Cases are appended to *cases without
// clearing it, and those finished before an error stay there; *error is written only on failure.
bool parseCases(const std::string& text, std::vector<GoldenCase>* cases, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    bool inCase = false;
    GoldenCase c;
    const auto fail = [&](const std::string& what) {
        *error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so messages give the position in the
        // text.
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (!inCase) {
            if (key != "case" || !(in >> c.name)) return fail("expected 'case <name>'");
            inCase = true;
            continue;
        }
        bool ok = true;
        std::vector<double> one;
        if (key == "mode") {
            ok = readOneInt(in, &c.mode);
        } else if (key == "thresholds") {
            // Goes through a temporary vector so that the count is known to be 6 before anything
            // is copied into the fixed array.
            ok = readDoubles(in, &one) && one.size() == 6;
            if (ok) std::copy(one.begin(), one.end(), c.thresholds);
        } else if (key == "refAnchors") {
            ok = readDoubles(in, &c.refAnchors);
        } else if (key == "refCount") {
            ok = readOneInt(in, &c.refCount);
        } else if (key == "refElements") {
            ok = readDoubles(in, &c.refElements);
        } else if (key == "probeAnchors") {
            ok = readDoubles(in, &c.probeAnchors);
        } else if (key == "probeCount") {
            ok = readOneInt(in, &c.probeCount);
        } else if (key == "probeElements") {
            ok = readDoubles(in, &c.probeElements);
        } else if (key == "codeCapacity") {
            ok = readOneInt(in, &c.codeCapacity);
        } else if (key == "score") {
            ok = readDoubles(in, &one) && one.size() == 1;
            if (ok) c.score = one[0];
        } else if (key == "codes") {
            ok = readInts(in, &c.codes);
        } else if (key == "refElementsOut") {
            ok = readDoubles(in, &c.refElementsOut);
        } else if (key == "probeElementsOut") {
            ok = readDoubles(in, &c.probeElementsOut);
        } else if (key == "end") {
            if (!complete(c)) return fail("case " + c.name + " is incomplete");
            cases->push_back(c);
            // Resets every field, so the next case cannot pass the completeness check with arrays
            // left over from this one.
            c = GoldenCase{};
            inCase = false;
            continue;
        } else {
            return fail("unknown key '" + key + "'");
        }
        if (!ok) return fail("bad values for '" + key + "'");
    }
    // Text that stops inside a case would otherwise end the loop quietly and drop that case.
    if (inCase) return fail("case " + c.name + " has no 'end'");
    return true;
}

}  // namespace golden
