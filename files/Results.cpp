#include "files/Results.h"

#include <algorithm>

namespace trel::files {
namespace {

// `cell`, or no value where `text` is empty.
Cell orMissing(Cell cell, const std::string& text) {
    return text.empty() ? Cell::missing() : cell;
}

}  // namespace

std::vector<Column<ResultRow>> resultColumns(bool withDecision, bool withLooksLike) {
    using R = const ResultRow&;
    namespace n = result_column;
    std::vector<Column<ResultRow>> columns = {
        {n::kProbe, Align::Left, [](R r) { return Cell::name(r.probe); }},
        {n::kRank, Align::Right,
         [](R r) { return Cell::count(static_cast<std::int64_t>(r.rank)); }},
        {n::kIndividual, Align::Left,
         [](R r) { return r.looksLike ? Cell::missing() : Cell::name(r.individual); }},
        {n::kEncounter, Align::Left,
         [](R r) { return r.looksLike ? Cell::missing() : Cell::name(r.encounter); }},
        {n::kScore, Align::Right,
         [](R r) { return r.timedOut ? Cell::missing("timed out") : Cell::number(r.score, 4); }},
        {"timedOut", Align::Left, [](R r) { return Cell::flag(r.timedOut); }, Shown::JsonOnly},
        {n::kPairs, Align::Right, [](R r) { return Cell::count(r.pairs); }},
        {n::kMargin, Align::Right,
         [](R r) { return r.margin ? Cell::number(*r.margin, 1) : Cell::missing(); }},
        {n::kDecision, Align::Left,
         [](R r) { return r.decision ? Cell::word(*r.decision) : Cell::missing(); }},
        {n::kLooksLike, Align::Left,
         [](R r) { return r.looksLike ? Cell::name(*r.looksLike) : Cell::missing(); }},
        {n::kDate, Align::Left, [](R r) { return orMissing(Cell::date(r.date), r.date); },
         Shown::TableIfFilled},
        {n::kSite, Align::Left, [](R r) { return orMissing(Cell::name(r.site), r.site); },
         Shown::TableIfFilled},
        {n::kSide, Align::Left, [](R r) { return orMissing(Cell::word(r.side), r.side); },
         Shown::TableIfFilled},
        {n::kScope, Align::Left, [](R r) { return Cell::name(r.scope); }, Shown::NotInTable},
        {"pairCodes", Align::Left, [](R r) { return Cell::list(r.pairCodes); }, Shown::JsonOnly},
    };
    std::erase_if(columns, [&](const Column<ResultRow>& c) {
        return (!withDecision && c.name == n::kDecision) ||
               (!withLooksLike && c.name == n::kLooksLike);
    });
    return columns;
}

}  // namespace trel::files
