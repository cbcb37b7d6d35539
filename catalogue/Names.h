// The names of individuals: what a name may be, and when two names are one. A name is kept
// without the spaces around it; two names that differ only by the case of their ASCII letters
// or by surrounding spaces are the same animal typed twice, so a new name that clashes so
// with one in the catalogue is refused, naming it. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace trel::catalogue {

// `name` without the spaces and tabs at either end.
std::string trimmedName(std::string_view name);

// The form in which names clash: trimmed, ASCII letters in lower case.
std::string foldedName(std::string_view name);

// What is wrong with `name` (already trimmed) as an individual's name, or "".
std::string nameProblem(std::string_view name);

}  // namespace trel::catalogue
