#include "catalogue/Names.h"

namespace trel::catalogue {

std::string trimmedName(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return std::string(name);
}

std::string foldedName(std::string_view name) {
    std::string folded = trimmedName(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::string nameProblem(std::string_view name) {
    if (name.empty()) return "the individual's name is empty";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return "the individual's name holds a control character";
        }
    }
    return {};
}

}  // namespace trel::catalogue
