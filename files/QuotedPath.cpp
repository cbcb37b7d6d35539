#include "files/QuotedPath.h"

#include <cstdint>
#include <cstdio>

namespace trel::files {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

struct Decoded {
    char32_t codePoint;  // kInvalid for a byte that does not start a valid sequence
    std::size_t length;  // bytes taken: 1 for an invalid byte
};

// The UTF-8 sequence at the start of `text` (non-empty).
Decoded decode(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t cp;
    char32_t lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07u, lowest = 0x10000;
    } else {
        return {kInvalid, 1};
    }
    if (text.size() < length) return {kInvalid, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {kInvalid, 1};
        cp = (cp << 6) | (byte(i) & 0x3Fu);
    }
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kInvalid, 1};
    return {cp, length};
}

// Characters that change what a terminal shows without being seen themselves.
bool isInvisibleControl(char32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
           cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

bool isPlain(std::string_view text) {
    if (text.empty() || text.front() == '"') return false;
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode(text.substr(i));
        if (d.codePoint == kInvalid || isInvisibleControl(d.codePoint)) return false;
        i += d.length;
    }
    return true;
}

void appendEscape(std::string& out, const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

}  // namespace

std::string quotedPath(std::string_view text) {
    if (isPlain(text)) return std::string(text);
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode(text.substr(i));
        const auto byte = static_cast<unsigned char>(text[i]);
        i += d.length;
        switch (d.codePoint) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (d.codePoint == kInvalid || d.codePoint < 0x20 || d.codePoint == 0x7F) {
            appendEscape(out, "\\x%02x", byte);
        } else if (isInvisibleControl(d.codePoint)) {
            appendEscape(out, "\\u{%04x}", static_cast<unsigned>(d.codePoint));
        } else {
            out.append(text.substr(i - d.length, d.length));
        }
    }
    out += '"';
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode(text.substr(i));
        if (d.codePoint == kInvalid) return false;
        i += d.length;
    }
    return true;
}

std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++width) i += decode(text.substr(i)).length;
    return width;
}

std::string utf8OrQuoted(std::string_view text) {
    return isValidUtf8(text) ? std::string(text) : quotedPath(text);
}

}  // namespace trel::files
