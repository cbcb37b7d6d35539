#include "review/PrintFinder.h"

#include <system_error>
#include <tuple>

#include "files/PrintFile.h"
#include "files/QuotedPath.h"

namespace trel::review {
namespace {

namespace fs = std::filesystem;

// Reads the print file a results row names: as written, from the current folder (where the
// batch ran), else from the results file's folder. Keeps the line of the first attempt.
std::pair<std::optional<ShownPrint>, std::string> readNamedPrint(const std::string& named,
                                                                 const fs::path& resultsFolder) {
    files::PrintReadResult read = files::readPrintFile(named);
    if (!read.print && fs::path(named).is_relative() && !resultsFolder.empty()) {
        files::PrintReadResult beside = files::readPrintFile((resultsFolder / named).string());
        if (beside.print) read = std::move(beside);
    }
    if (!read.print) return {std::nullopt, read.error};
    return {ShownPrint{Print{read.print->anchors, std::move(read.print->records)},
                       std::move(read.image)},
            {}};
}

}  // namespace

PrintFinder::PrintFinder(fs::path resultsFolder, const catalogue::References* references,
                         std::string imagesRoot)
    : resultsFolder_(std::move(resultsFolder)),
      imagesRoot_(std::move(imagesRoot)),
      catalogue_(references != nullptr) {
    if (references) {
        for (const catalogue::Encounter& e : references->encounters) encounters_[e.path] = &e;
    }
}

const std::pair<std::optional<ShownPrint>, std::string>& PrintFinder::printFile(
    const std::string& named) {
    auto it = files_.find(named);
    if (it == files_.end()) it = files_.emplace(named, readNamedPrint(named, resultsFolder_)).first;
    return it->second;
}

void PrintFinder::find(Candidate& candidate) {
    if (!catalogue_) {
        std::tie(candidate.reference, candidate.problem) = printFile(candidate.encounter);
        if (!candidate.reference) {
            candidate.problem += " (a catalogue file's encounter? give --catalogue)";
        }
        return;
    }
    const auto it = encounters_.find(candidate.encounter);
    if (it == encounters_.end()) {
        candidate.problem =
            files::quotedPath(candidate.encounter) + ": no such encounter in the catalogue";
        return;
    }
    const catalogue::Encounter& e = *it->second;
    candidate.reference = ShownPrint{e.print, e.image ? imagePath(*e.image) : ""};
    // The typed fields first, by their own names, then the free metadata.
    for (const catalogue::Field field : catalogue::kAllFields) {
        if (std::string text = catalogue::fieldText(e.fields, field); !text.empty()) {
            candidate.metadata.emplace_back(std::string(catalogue::fieldName(field)),
                                            std::move(text));
        }
    }
    candidate.metadata.insert(candidate.metadata.end(), e.metadata.begin(), e.metadata.end());
}

void PrintFinder::findAll(std::vector<ProbeReview>& batch) {
    for (ProbeReview& probe : batch) {
        if (probe.individual) {
            // A duplicate pair's first encounter, found as a candidate is.
            Candidate first;
            first.encounter = probe.probe;
            find(first);
            probe.print = std::move(first.reference);
            probe.problem = std::move(first.problem);
        } else {
            std::tie(probe.print, probe.problem) = printFile(probe.probe);
        }
        for (Candidate& candidate : probe.candidates) find(candidate);
    }
}

// A catalogue file keeps a photograph's path relative to the folder it was imported from.
std::string PrintFinder::imagePath(const std::string& image) const {
    if (fs::path(image).is_absolute() || imagesRoot_.empty()) return image;
    return (fs::path(imagesRoot_) / image).lexically_normal().string();
}

std::set<std::string> missingPhotographs(const std::vector<ProbeReview>& batch) {
    std::set<std::string> missing;
    for (const ProbeReview& probe : batch) {
        for (const Candidate& c : probe.candidates) {
            std::error_code ec;
            if (c.reference && !c.reference->image.empty() && !fs::exists(c.reference->image, ec)) {
                missing.insert(c.reference->image);
            }
        }
    }
    return missing;
}

}  // namespace trel::review
