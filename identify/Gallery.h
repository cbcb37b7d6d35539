// A catalogue as evaluation and the duplicate search see it: the prints of its encounters and
// which individual each shows, individuals numbered from 0. The views look at prints that the
// caller owns and keeps alive.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "model/Print.h"

namespace trel::identify {

// The group of a print compared with none, such as an encounter without the side that the
// groups tell apart.
inline constexpr std::size_t kNoGroup = std::numeric_limits<std::size_t>::max();

struct Gallery {
    std::vector<PrintView> prints;
    std::vector<std::size_t> individualOf;  // prints[i] shows individual individualOf[i]
    std::size_t individualCount = 0;        // more than every individualOf[i]
    // Empty, or the group of each print (catalogue::SameGroups): a search then compares only
    // prints of one group, such as encounters of one side, and a print of kNoGroup with none.
    std::vector<std::size_t> groupOf = {};
};

}  // namespace trel::identify
