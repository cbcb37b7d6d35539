#include "catalogue/IndividualSummary.h"

#include <map>

namespace trel::catalogue {

std::vector<IndividualSummary> summarizeIndividuals(std::span<const Encounter> encounters) {
    std::map<std::string, IndividualSummary> byName;
    for (const Encounter& e : encounters) {
        IndividualSummary& s = byName[e.individual];
        s.name = e.individual;
        ++s.encounters;
        if (e.fields.date) {
            const CalendarDate day = e.fields.date->day;
            if (!s.firstDate || day < *s.firstDate) s.firstDate = day;
            if (!s.lastDate || day > *s.lastDate) s.lastDate = day;
        }
        if (!e.fields.site.empty()) s.sites.insert(e.fields.site);
        if (e.fields.side) s.sides.insert(*e.fields.side);
    }
    std::vector<IndividualSummary> out;
    out.reserve(byName.size());
    for (auto& [name, summary] : byName) out.push_back(std::move(summary));
    return out;
}

std::string sidesText(const std::set<Side>& sides) {
    std::string text;
    for (const Side side : sides) {
        if (!text.empty()) text += ',';
        text += sideName(side);
    }
    return text;
}

}  // namespace trel::catalogue
