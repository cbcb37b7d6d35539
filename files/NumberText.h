// Numbers as tables and files write them: the shortest text that reads back to the same
// double, so a spreadsheet or a script gets every bit of a score.
#pragma once

#include <string>

namespace trel::files {

// The shortest decimal form of `value` that reads back to it; "nan", "inf" or "-inf" for the
// numbers that have none.
std::string shortestText(double value);

// `value` with `decimals` digits after the point, for tables people read; as shortestText for
// the numbers that have no digits.
std::string fixedText(double value, int decimals);

}  // namespace trel::files
