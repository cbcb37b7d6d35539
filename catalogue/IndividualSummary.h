// What a catalogue knows of each individual from its encounters' fields: how often, when first
// and last, where and from which sides it was seen, for `catalogue list --individuals` (the
// file's `individuals` view gives the same). Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"

namespace trel::catalogue {

struct IndividualSummary {
    std::string name;
    std::size_t encounters = 0;
    std::optional<CalendarDate> firstDate;  // the earliest and latest calendar dates; none
    std::optional<CalendarDate> lastDate;   // when no encounter has a date
    std::set<std::string> sites;            // the non-empty sites
    std::set<Side> sides;                   // in Side order
};

// One summary per individual of `encounters`, by name (byte order).
std::vector<IndividualSummary> summarizeIndividuals(std::span<const Encounter> encounters);

// "left,right": the sides' names in Side order, joined by ','.
std::string sidesText(const std::set<Side>& sides);

}  // namespace trel::catalogue
