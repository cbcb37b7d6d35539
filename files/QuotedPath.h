// How a path (or any name from the outside) is shown in a message or a table: as it is when
// that is safe to print on one line of a terminal, otherwise quoted with escapes. Every message
// and table shows paths through here, so a name is shown the same way everywhere and can
// neither split a line nor send an escape sequence to the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trel::files {

// Returns `text` unchanged iff it is non-empty, valid UTF-8, holds no control character (C0,
// DEL, C1), no invisible line or direction mark (U+2028, U+2029, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) and does not start with a double quote. Otherwise returns it in
// double quotes, with \" \\ \n \r \t, \xHH for each byte that is not UTF-8 or is a C0 control or
// DEL, and \u{HHHH} for the other characters above: "a\nb.json", "ind-\xff.json".
std::string quotedPath(std::string_view text);

// `text` as it is when it is valid UTF-8, as JSON strings and CSV readers want it; otherwise
// quotedPath(text), so that a document stays valid whatever bytes a name holds.
std::string utf8OrQuoted(std::string_view text);

// True iff `text` is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// The width of `text` in a table: its number of code points (each byte, if not UTF-8).
std::size_t displayWidth(std::string_view text);

}  // namespace trel::files
