// The true individuals of labelled probes: a JSON file such as synth's truth.json. Two forms
// are read, a list of entries and a map:
//   [{"probe": "probes/probe-00.json", "individual": "ind-113"}, ...]
//   {"probes/probe-00.json": "ind-113", "probes/new-animal.json": null}
// A probe's path is relative to the truth file's folder (or absolute); an individual is named
// as in the catalogue, or by the path of a print file whose stem is that name (as synth writes
// it: "references/ind-113.json" is individual ind-113 of a flat catalogue); null marks an
// animal that is not in the catalogue. Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trel::evaluate {

struct TruthEntry {
    std::string probe;                      // as written in the file
    std::optional<std::string> individual;  // as written; none for null
};

struct Truth {
    std::optional<std::vector<TruthEntry>> entries;  // set iff the text is a truth file
    std::string error;  // otherwise what is wrong, without the file's name
};

// Reads either form. A probe named twice, or an entry that is not a probe path with a string
// or null, is refused with the entry it is in.
Truth parseTruth(std::string_view text);

// The catalogue individual that `written` names, by the rule above: `written` itself when it
// is a name in `individuals`, else the stem of the path it is, when that is. Nothing iff
// neither. `individuals` sorted (byte order).
std::optional<std::size_t> individualNamed(const std::string& written,
                                           const std::vector<std::string>& individuals);

}  // namespace trel::evaluate
