// A count and what it counts, in the words of the summaries: "1 encounter", "3 encounters".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trel::files {

// `count` and `word`, with an "s" unless it is one. For nouns whose plural is word + "s".
inline std::string counted(std::size_t count, std::string_view word) {
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

}  // namespace trel::files
