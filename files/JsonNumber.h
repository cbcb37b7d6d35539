// A double as JSON: JSON has no infinity or not-a-number, so such a number is null. Every JSON
// the system writes (results, duplicates, the summary of an evaluation, the review's data) holds
// its numbers this way; a reader takes null for a number that is not finite.
#pragma once

#include <cmath>

#include <nlohmann/json.hpp>

namespace trel::files {

inline nlohmann::ordered_json jsonNumber(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

}  // namespace trel::files
