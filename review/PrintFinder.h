// Where the prints of a review come from. A results file names its probes by their print files
// and its candidates by their encounters: those are found in the catalogue the batch ran
// against, or, without one, read as print files (a folder or list catalogue names its
// encounters by their paths). A print file named relatively is looked for where the batch ran
// (the current folder), then beside the results file. For one thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/References.h"
#include "review/ReviewSite.h"

namespace trel::review {

class PrintFinder {
public:
    // `references`, if set, is the catalogue and must outlive this finder. `imagesRoot` is
    // where a catalogue file's relative photograph paths start ("" keeps them as stored).
    PrintFinder(std::filesystem::path resultsFolder, const catalogue::References* references,
                std::string imagesRoot);

    // A probe's print file, read once however many rows name it: the print, or nothing and the
    // line saying why.
    const std::pair<std::optional<ShownPrint>, std::string>& printFile(const std::string& named);

    // Sets the candidate's reference and metadata, or its problem.
    void find(Candidate& candidate);

    // Finds the print of every probe and of every candidate of `batch`; a probe of a duplicate
    // pair (with its individual) is an encounter, found as a candidate is.
    void findAll(std::vector<ProbeReview>& batch);

private:
    std::string imagePath(const std::string& image) const;

    std::filesystem::path resultsFolder_;
    std::string imagesRoot_;
    bool catalogue_ = false;
    std::map<std::string, const catalogue::Encounter*> encounters_;
    std::map<std::string, std::pair<std::optional<ShownPrint>, std::string>> files_;
};

// The photographs of the candidates found in `batch` that are not on disk, each once.
std::set<std::string> missingPhotographs(const std::vector<ProbeReview>& batch);

}  // namespace trel::review
