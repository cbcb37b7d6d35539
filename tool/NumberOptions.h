// The checks every numeric option of the tool carries. CLI11 reads an empty value as 0 and lets
// not-a-number through every range check (each comparison with NaN is false), so each numeric
// option refuses both itself, before any command runs.
#pragma once

#include <CLI/CLI.hpp>

namespace trel::tool {

// Refuses an empty value and any spelling of not-a-number; infinities and every other value
// are left to the option's type and range.
const CLI::Validator& aNumber();

// aNumber() and no value below 0: for counts and seeds, whose unsigned types would otherwise
// wrap "-1" round to their largest value.
const CLI::Validator& aCount();

}  // namespace trel::tool
