#include "histories/HistoryFiles.h"

#include "files/Csv.h"

namespace trel::histories {
namespace {

// MARK ends a comment at the first "*/"; a name or scope holding one must not end it early.
std::string markComment(std::string_view text) {
    std::string out = "/* ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if ((text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') ||
            (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*')) {
            out += ' ';
        }
    }
    return out + " */";
}

// A group's label in a header: the empty value has one too.
std::string groupLabel(const std::string& group) {
    return group.empty() ? "(none)" : group;
}

std::string groupsText(const Histories& histories) {
    std::string text = "groups by " + std::string(catalogue::fieldName(*histories.groupBy)) + ":";
    for (const std::string& group : histories.groups) text += " " + groupLabel(group);
    return text;
}

std::string tabRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) record += '\t';
        record += fields[i];
    }
    return record + '\n';
}

}  // namespace

std::optional<HistoryFormat> historyFormatNamed(std::string_view name) {
    if (name == "mark") return HistoryFormat::Mark;
    if (name == "rmark") return HistoryFormat::Rmark;
    if (name == "secr") return HistoryFormat::Secr;
    if (name == "matrix") return HistoryFormat::Matrix;
    return std::nullopt;
}

std::string provenanceText(const Histories& histories, const FileHeader& header) {
    return "catalogue " + header.catalogue + "; occasions " + occasionsText(histories.occasions) +
           "; " + histories.scope;
}

std::string markFile(const Histories& histories, const FileHeader& header) {
    std::string text = markComment(provenanceText(histories, header)) + '\n' +
                       markComment(summaryText(histories)) + '\n';
    if (histories.groupBy) text += markComment(groupsText(histories)) + '\n';
    for (const IndividualHistory& individual : histories.individuals) {
        text += markComment(individual.name) + ' ' + individual.history();
        if (histories.groupBy) {
            for (const std::string& group : histories.groups) {
                text += group == individual.group ? " 1" : " 0";
            }
        } else {
            text += " 1";
        }
        text += ";\n";
    }
    return text;
}

std::string rmarkFile(const Histories& histories, const FileHeader& header) {
    std::string text =
        "# " + provenanceText(histories, header) + "\n# " + summaryText(histories) + '\n';
    std::vector<std::string> columns = {"ch", "freq"};
    if (histories.groupBy) columns.emplace_back(catalogue::fieldName(*histories.groupBy));
    columns.emplace_back("individual");
    text += tabRecord(columns);
    for (const IndividualHistory& individual : histories.individuals) {
        std::vector<std::string> row = {individual.history(), "1"};
        if (histories.groupBy) row.push_back(individual.group);
        row.push_back(individual.name);
        text += tabRecord(row);
    }
    return text;
}

std::string matrixFile(const Histories& histories, const FileHeader& header) {
    std::string text =
        "# " + provenanceText(histories, header) + "\n# " + summaryText(histories) + '\n';
    std::vector<std::string> columns = {"individual"};
    for (const Occasion& occasion : histories.occasions) columns.push_back(occasion.name);
    columns.insert(columns.end(), {"first_seen", "last_seen", "sites"});
    if (histories.groupBy) columns.emplace_back(catalogue::fieldName(*histories.groupBy));
    text += files::csvRecord(columns);
    for (const IndividualHistory& individual : histories.individuals) {
        std::vector<std::string> row = {individual.name};
        for (const std::size_t count : individual.counts) row.push_back(std::to_string(count));
        row.insert(row.end(), {catalogue::isoDate(individual.firstSeen),
                               catalogue::isoDate(individual.lastSeen),
                               std::to_string(individual.sites.size())});
        if (histories.groupBy) row.push_back(individual.group);
        text += files::csvRecord(row);
    }
    return text;
}

}  // namespace trel::histories
