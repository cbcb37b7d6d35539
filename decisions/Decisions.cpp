#include "decisions/Decisions.h"

#include <charconv>
#include <map>
#include <system_error>

#include "catalogue/Names.h"
#include "files/Csv.h"
#include "files/QuotedPath.h"

namespace trel::decisions {
namespace {

std::optional<Verdict> verdictNamed(const std::string& word) {
    const std::string folded = catalogue::foldedName(word);
    if (folded == "match") return Verdict::Match;
    if (folded == "new") return Verdict::New;
    if (folded == "unsure") return Verdict::Unsure;
    if (folded.empty()) return Verdict::Undecided;
    return std::nullopt;
}

template <class T>
bool parseNumber(const std::string& text, std::optional<T>& value) {
    const std::string trimmed = catalogue::trimmedName(text);
    if (trimmed.empty()) return true;
    T parsed{};
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, parsed);
    if (error != std::errc{} || stop != end) return false;
    value = parsed;
    return true;
}

bool sameDecision(const Decision& a, const Decision& b) {
    return a.verdict == b.verdict &&
           catalogue::trimmedName(a.individual) == catalogue::trimmedName(b.individual) &&
           a.name == b.name;
}

}  // namespace

const char* verdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::Match:
            return "match";
        case Verdict::New:
            return "new";
        case Verdict::Unsure:
            return "unsure";
        case Verdict::Undecided:
            break;
    }
    return "";
}

DecisionsRead parseDecisions(std::string_view text, std::string_view fileName) {
    DecisionsRead read;
    const std::string file = files::quotedPath(fileName);
    files::Result<std::vector<files::CsvRow>> rows = files::parseCsv(text, fileName);
    if (!rows.value) {
        read.faults.push_back(rows.error);
        return read;
    }
    if (rows.value->empty()) {
        read.faults.push_back(file + ": no header row (probe,decision,individual,...)");
        return read;
    }
    std::map<std::string, std::size_t> column;
    const files::CsvRow& header = rows.value->front();
    for (std::size_t i = 0; i < header.size(); ++i) {
        column.emplace(catalogue::foldedName(header[i]), i);
    }
    for (const char* required : {"probe", "decision"}) {
        if (column.count(required) == 0) {
            read.faults.push_back(file + ": no \"" + std::string(required) +
                                  "\" column; the header must name probe and decision");
        }
    }
    if (!read.faults.empty()) return read;
    std::map<std::string, std::size_t> byProbe;  // index into read.decisions
    struct Numbers {
        std::optional<std::int64_t> rank;
        std::optional<double> score;
        std::optional<std::int64_t> pairs;
        std::optional<double> margin;
    };
    std::map<std::pair<std::string, std::string>, Numbers> candidates;
    for (std::size_t r = 1; r < rows.value->size(); ++r) {
        const files::CsvRow& fields = (*rows.value)[r];
        const auto field = [&](const char* name) -> std::string {
            const auto at = column.find(name);
            return at != column.end() && at->second < fields.size() ? fields[at->second] : "";
        };
        const std::string where = file + ": row " + std::to_string(r) + ": ";
        Decision d;
        d.row = r;
        d.probe = field("probe");
        d.individual = catalogue::trimmedName(field("individual"));
        d.name = catalogue::trimmedName(field("name"));
        d.reviewer = catalogue::trimmedName(field("reviewer"));
        if (d.probe.empty()) {
            read.faults.push_back(where + "names no probe");
            continue;
        }
        const std::optional<Verdict> verdict = verdictNamed(field("decision"));
        if (!verdict) {
            read.faults.push_back(where + "the decision must be match, new, unsure or empty, not " +
                                  files::quotedPath(field("decision")));
            continue;
        }
        d.verdict = *verdict;
        if (!parseNumber(field("rank"), d.rank) || !parseNumber(field("score"), d.score) ||
            !parseNumber(field("pairs"), d.pairs) || !parseNumber(field("margin"), d.margin)) {
            read.faults.push_back(where + "rank, score, pairs and margin must be numbers");
            continue;
        }
        if (d.verdict == Verdict::Match && d.individual.empty()) {
            read.faults.push_back(where + "a match must name its individual");
            continue;
        }
        // The numbers of each candidate row, for the match that names that candidate.
        if (d.rank || d.score) {
            candidates.emplace(std::pair{d.probe, d.individual},
                               Numbers{d.rank, d.score, d.pairs, d.margin});
        }
        const auto [at, first] = byProbe.emplace(d.probe, read.decisions.size());
        if (first) {
            read.decisions.push_back(std::move(d));
            continue;
        }
        // A later row of the same probe: a candidate row without a decision, or the same one.
        Decision& earlier = read.decisions[at->second];
        if (d.verdict == Verdict::Undecided) continue;
        if (earlier.verdict == Verdict::Undecided) {
            earlier = std::move(d);
        } else if (!sameDecision(earlier, d)) {
            read.faults.push_back(where + "probe " + files::quotedPath(d.probe) +
                                  " is decided otherwise in row " + std::to_string(earlier.row));
        }
    }
    for (Decision& d : read.decisions) {
        if (d.verdict != Verdict::Match) continue;
        const auto numbers = candidates.find({d.probe, d.individual});
        if (numbers == candidates.end()) continue;
        d.rank = numbers->second.rank;
        d.score = numbers->second.score;
        d.pairs = numbers->second.pairs;
        d.margin = numbers->second.margin;
    }
    return read;
}

}  // namespace trel::decisions
