// Names for new individuals from a pattern, such as the default "new-{year}-{n:03}": {year} is
// the year (UTC), {n} the number, {n:0W} the number padded with zeros to W digits. The next
// free number is the smallest from 1 that gives a name clashing (catalogue/Names.h) with none
// taken. Pure; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trel::decisions {

inline constexpr const char* kDefaultNewNamePattern = "new-{year}-{n:03}";

// What is wrong with `pattern` ("" when nothing is): it must hold {n} or {n:0W} once, and no
// other braces than {year} and that.
std::string patternProblem(std::string_view pattern);

// The pattern's name for `year` and `number`. REQUIRES: patternProblem(pattern) is "".
std::string nameFromPattern(std::string_view pattern, int year, long long number);

// The name of the smallest number from 1 whose name `taken` refuses not.
// REQUIRES: patternProblem(pattern) is "".
std::string nextFreeName(std::string_view pattern, int year,
                         const std::function<bool(const std::string&)>& taken);

}  // namespace trel::decisions
