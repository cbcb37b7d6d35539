#include "tool/NumberOptions.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace trel::tool {
namespace {

// The value as strtod reads it, or nothing when it does not read as a number at all (which
// the option's own conversion then refuses in its words).
std::optional<double> parsed(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
    return value;
}

std::string checkNumber(const std::string& text) {
    if (text.find_first_not_of(" \t") == std::string::npos) return "a number is required";
    const std::optional<double> value = parsed(text);
    if (value && std::isnan(*value)) return "not-a-number is not accepted";
    return {};
}

}  // namespace

const CLI::Validator& aNumber() {
    static const CLI::Validator check([](std::string& text) { return checkNumber(text); }, "",
                                      "NUMBER");
    return check;
}

const CLI::Validator& aCount() {
    static const CLI::Validator check(
        [](std::string& text) {
            std::string problem = checkNumber(text);
            const std::optional<double> value = parsed(text);
            if (problem.empty() && value && std::signbit(*value)) problem = "must not be negative";
            return problem;
        },
        "", "COUNT");
    return check;
}

}  // namespace trel::tool
