// Text inside an SVG (or any XML) document: element content and attribute values alike.
#pragma once

#include <string>
#include <string_view>

namespace trel::render {

// `text` with the characters that XML gives a meaning written as entities.
inline std::string xmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace trel::render
