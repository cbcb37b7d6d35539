#include "catalogue/Probes.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "catalogue/Sources.h"
#include "files/PrintFile.h"
#include "files/PrintPair.h"
#include "files/QuotedPath.h"
#include "identify/ProbeWarnings.h"

namespace trel::catalogue {

std::vector<std::string> probeFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        const FolderEntries inFolder = listEntries(path);
        if (inFolder.error || inFolder.files.empty()) {
            files.push_back(path);
        } else {
            files.insert(files.end(), inFolder.files.begin(), inFolder.files.end());
        }
    }
    return files;
}

BatchProbes readProbes(const std::vector<std::string>& paths) {
    BatchProbes batch;
    for (const std::string& file : probeFiles(paths)) {
        files::PrintReadResult read = files::readPrintFile(file);
        if (!read.print) {
            batch.lines.push_back(std::move(read.error));
            ++batch.unusable;
            continue;
        }
        if (auto tooLarge = files::probeTooLarge(file, read.print->count())) {
            batch.lines.push_back(std::move(*tooLarge));
            ++batch.unusable;
            continue;
        }
        Probe probe{file, std::move(*read.print)};
        for (const std::string& warning : identify::probeWarnings(probe.print.view())) {
            batch.lines.push_back(files::quotedPath(file) + ": warning: " + warning);
        }
        batch.probes.push_back(std::move(probe));
    }
    return batch;
}

}  // namespace trel::catalogue
