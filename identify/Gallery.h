// A catalogue as evaluation and the duplicate search see it: the prints of its encounters and
// which individual each shows, individuals numbered from 0. The views look at prints that the
// caller owns and keeps alive.
#pragma once

#include <cstddef>
#include <vector>

#include "model/Print.h"

namespace trel::identify {

struct Gallery {
    std::vector<PrintView> prints;
    std::vector<std::size_t> individualOf;  // prints[i] shows individual individualOf[i]
    std::size_t individualCount = 0;        // more than every individualOf[i]
};

}  // namespace trel::identify
