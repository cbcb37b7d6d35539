#include "evaluate/LabelledProbes.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "catalogue/Sources.h"
#include "evaluate/Truth.h"
#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"
#include "model/PairCode.h"

namespace trel::evaluate {
namespace {

namespace fs = std::filesystem;
using files::quotedPath;

// The path as the file system has it, for telling whether two spellings name one file.
fs::path identity(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

}  // namespace

std::vector<LabelledProbe> LabelledFiles::probes() const {
    std::vector<LabelledProbe> out;
    for (std::size_t p = 0; p < prints.size(); ++p)
        out.push_back({prints[p].view(), individuals[p]});
    return out;
}

LabelledRead readLabelledProbes(const std::string& probesFolder, const std::string& truthPath,
                                const catalogue::References& references, const std::string& scope) {
    LabelledRead read;
    const auto fail = [&read](std::string line) {
        read.error = std::move(line);
        return std::move(read);
    };
    const files::FileText truthText = files::readRegularFile(truthPath);
    if (!truthText.text) return fail(quotedPath(truthPath) + ": " + truthText.error);
    const Truth truth = parseTruth(*truthText.text);
    if (!truth.entries) return fail(quotedPath(truthPath) + ": " + truth.error);
    // Probe paths are relative to the truth file's folder.
    const fs::path base = fs::path(truthPath).parent_path();
    std::map<fs::path, const TruthEntry*> entryOf;
    for (const TruthEntry& entry : *truth.entries) {
        // Two spellings of one file ("a.json", "./a.json") would let the later entry win.
        const auto [at, added] = entryOf.emplace(identity(base / entry.probe), &entry);
        if (!added) {
            return fail(quotedPath(truthPath) + ": probes " + quotedPath(at->second->probe) +
                        " and " + quotedPath(entry.probe) + " name one file");
        }
    }

    const catalogue::FolderEntries listed = catalogue::listEntries(probesFolder);
    if (listed.error) {
        return fail(quotedPath(probesFolder) +
                    ": cannot list the probes: " + listed.error.message());
    }
    if (listed.files.empty())
        return fail(quotedPath(probesFolder) + ": no probe files (*.json) in the folder");

    LabelledFiles labelled;
    for (const std::string& file : listed.files) {
        const auto entry = entryOf.find(identity(file));
        if (entry == entryOf.end()) {
            return fail(quotedPath(file) + ": not in " + quotedPath(truthPath) +
                        "; every probe needs its true individual (null for a new animal)");
        }
        std::optional<std::size_t> individual;
        if (const std::optional<std::string>& written = entry->second->individual) {
            // An individual merged into another is named by that one's name now.
            const auto alternate = references.alternateNames.find(*written);
            individual = individualNamed(
                alternate != references.alternateNames.end() ? alternate->second : *written,
                references.individuals);
            if (!individual) {
                return fail(
                    quotedPath(truthPath) + ": probe " + quotedPath(entry->second->probe) +
                    ": individual " + quotedPath(*written) +
                    (scope.empty() ? " is not in the catalogue" : " has no encounter " + scope) +
                    " (null marks a new animal)");
            }
        }
        files::PrintReadResult print = files::readPrintFile(file);
        if (!print.print) return fail(print.error);
        catalogue::Result<catalogue::EncounterFields> fields =
            catalogue::fieldsFromProperties(print.properties);
        if (!fields.value) return fail(quotedPath(file) + ": " + fields.error);
        if (print.print->count() > kMaxProbeElements) {
            return fail(quotedPath(file) + ": a probe holds at most " +
                        std::to_string(kMaxProbeElements) +
                        " elements, so that pair codes can name them");
        }
        // A probe that is itself in the catalogue finds itself: the evaluation says nothing.
        for (const catalogue::Encounter& encounter : references.encounters) {
            if (encounter.print.anchors == print.print->anchors &&
                encounter.print.records == print.print->records) {
                read.warnings.push_back(
                    quotedPath(file) + ": warning: the same print as encounter " +
                    quotedPath(encounter.path) + " of the catalogue, which it will match");
                break;
            }
        }
        labelled.names.push_back(file);
        labelled.prints.push_back(std::move(*print.print));
        labelled.individuals.push_back(individual);
        labelled.fields.push_back(std::move(*fields.value));
    }
    read.files = std::move(labelled);
    return read;
}

std::string sameProblem(const LabelledFiles& probes, const catalogue::Scope& scope) {
    for (std::size_t p = 0; p < probes.names.size(); ++p) {
        if (std::string problem = scope.sameProblem(probes.fields[p]); !problem.empty()) {
            return quotedPath(probes.names[p]) + ": " + problem;
        }
    }
    return "";
}

}  // namespace trel::evaluate
