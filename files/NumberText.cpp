#include "files/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace trel::files {

std::string shortestText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];  // the longest shortest form of a double has 24 characters
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

std::string fixedText(double value, int decimals) {
    if (!std::isfinite(value)) return shortestText(value);
    char text[330];  // %.*f of the largest double: 309 digits and the decimals asked for
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace trel::files
