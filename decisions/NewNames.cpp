#include "decisions/NewNames.h"

#include <cstddef>

namespace trel::decisions {
namespace {

struct Field {
    std::size_t start = 0, end = 0;  // the braces and what is between, [start, end)
    std::string_view inside;
};

// The next field at or after `from`, or nothing; sets `unclosed` for a '{' without '}'.
std::optional<Field> nextField(std::string_view pattern, std::size_t from, bool& unclosed) {
    const std::size_t open = pattern.find('{', from);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = pattern.find('}', open);
    if (close == std::string_view::npos) {
        unclosed = true;
        return std::nullopt;
    }
    return Field{open, close + 1, pattern.substr(open + 1, close - open - 1)};
}

// The width of a number field ("n" 0, "n:03" 3), or nothing if `inside` is none.
std::optional<int> numberWidth(std::string_view inside) {
    if (inside == "n") return 0;
    if (inside.size() < 4 || inside.substr(0, 3) != "n:0") return std::nullopt;
    int width = 0;
    for (const char c : inside.substr(3)) {
        if (c < '0' || c > '9') return std::nullopt;
        width = width * 10 + (c - '0');
        if (width > 20) return std::nullopt;
    }
    return width;
}

}  // namespace

std::string patternProblem(std::string_view pattern) {
    int numbers = 0;
    bool unclosed = false;
    for (std::size_t at = 0;;) {
        const std::optional<Field> field = nextField(pattern, at, unclosed);
        if (!field) break;
        if (numberWidth(field->inside)) {
            ++numbers;
        } else if (field->inside != "year") {
            return "{" + std::string(field->inside) + "} is not {year}, {n} or {n:0W} (W digits)";
        }
        at = field->end;
    }
    if (unclosed) return "a '{' is not closed";
    if (numbers != 1) return "must hold the number {n} (or {n:03}) exactly once";
    return {};
}

std::string nameFromPattern(std::string_view pattern, int year, long long number) {
    std::string name;
    bool unclosed = false;
    std::size_t at = 0;
    while (const std::optional<Field> field = nextField(pattern, at, unclosed)) {
        name.append(pattern.substr(at, field->start - at));
        if (const std::optional<int> width = numberWidth(field->inside)) {
            std::string digits = std::to_string(number);
            if (static_cast<int>(digits.size()) < *width) {
                digits.insert(0, static_cast<std::size_t>(*width) - digits.size(), '0');
            }
            name += digits;
        } else {
            name += std::to_string(year);
        }
        at = field->end;
    }
    name.append(pattern.substr(at));
    return name;
}

std::string nextFreeName(std::string_view pattern, int year,
                         const std::function<bool(const std::string&)>& taken) {
    for (long long n = 1;; ++n) {
        std::string name = nameFromPattern(pattern, year, n);
        if (!taken(name)) return name;
    }
}

}  // namespace trel::decisions
