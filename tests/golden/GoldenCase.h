// A golden compare case: the arguments of one compare call and what the Linux build returned
// for them, bit for bit. The Linux generator writes these cases; the Windows DLL tests replay
// them through the DLL's export and require the same bits.
//
// File format, one "key values..." line per field, a case from "case <name>" to "end", '#'
// lines are comments. Doubles are the 16 hex digits of their IEEE-754 bits, so that reading
// them back is exact on every C runtime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

struct GoldenCase {
    std::string name;

    // The call's arguments, in the export's order.
    std::int32_t mode = 0;
    double thresholds[6] = {};  // spread, ratio test, area ratio, angle, axis ratio, value
    std::vector<double> refAnchors;
    std::int32_t refCount = 0;
    std::vector<double> refElements;
    std::vector<double> probeAnchors;
    std::int32_t probeCount = 0;
    std::vector<double> probeElements;
    std::int32_t codeCapacity = 0;  // length of the pair-code array

    // What the Linux build returned and left in the arrays.
    double score = 0.0;
    std::vector<std::int32_t> codes;  // all codeCapacity entries, the -1 fill included
    std::vector<double> refElementsOut;
    std::vector<double> probeElementsOut;
};

// The cases in `text` in file order. Returns false, with a message in *error naming the line,
// iff the text does not follow the format.
bool parseCases(const std::string& text, std::vector<GoldenCase>* cases, std::string* error);

// The case in the file format, ending with its "end" line.
std::string formatCase(const GoldenCase& c);

}  // namespace golden
