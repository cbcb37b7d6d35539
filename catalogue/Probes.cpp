#include "catalogue/Probes.h"

#include <array>
#include <filesystem>
#include <string_view>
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

Result<std::vector<ProbeSource>> listProbeManifest(const std::string& manifestPath) {
    constexpr std::array<std::string_view, 1> kRequired = {"path"};
    Result<Manifest> manifest = readManifest(manifestPath, kRequired);
    if (!manifest.value) return {std::nullopt, manifest.error};
    if (manifest.value->rows.empty()) {
        return {std::nullopt, files::quotedPath(manifestPath) + ": lists no probe"};
    }
    const std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
    std::vector<ProbeSource> listed;
    for (std::size_t r = 0; r < manifest.value->rows.size(); ++r) {
        const std::string where = Manifest::rowName(manifestPath, r);
        const std::string path = manifest.value->cell(r, "path");
        if (path.empty()) return {std::nullopt, where + ": the path is empty"};
        Result<EncounterFields> fields = manifest.value->fields(r);
        if (!fields.value) return {std::nullopt, where + ": " + fields.error};
        // An absolute path replaces the folder; a relative one is taken within it.
        listed.push_back({(folder / path).string(), std::move(*fields.value)});
    }
    return {std::move(listed), {}};
}

namespace {

// Reads one probe into `batch`, or its line.
void readProbe(const ProbeSource& source, BatchProbes& batch) {
    const std::string& file = source.file;
    const auto refuse = [&batch](std::string line) {
        batch.lines.push_back(std::move(line));
        ++batch.unusable;
    };
    // A folder stands here for itself only when it held no print file to list (probeFiles).
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        const FolderEntries inFolder = listEntries(file);
        if (!inFolder.error && !inFolder.folders.empty()) {
            return refuse(files::quotedPath(file) +
                          ": holds no print file (*.json) itself, only folders; name them (" +
                          files::quotedPath((std::filesystem::path(file) / "*").string()) +
                          ") to take the probes in them");
        }
    }
    files::PrintReadResult read = files::readPrintFile(file);
    if (!read.print) return refuse(std::move(read.error));
    if (auto tooLarge = files::probeTooLarge(file, read.print->count())) {
        return refuse(std::move(*tooLarge));
    }
    Result<EncounterFields> own = fieldsFromProperties(read.properties);
    if (!own.value) return refuse(files::quotedPath(file) + ": " + own.error);
    Probe probe{file, std::move(*read.print), source.fields};
    if (std::string conflict =
            fillFields(probe.fields, *own.value, "the manifest", "the print file");
        !conflict.empty()) {
        return refuse(files::quotedPath(file) + ": " + conflict);
    }
    for (const std::string& warning : identify::probeWarnings(probe.print.view())) {
        batch.lines.push_back(files::quotedPath(file) + ": warning: " + warning);
    }
    batch.probes.push_back(std::move(probe));
}

}  // namespace

BatchProbes readProbes(const std::vector<std::string>& paths,
                       const std::vector<ProbeSource>& listed) {
    BatchProbes batch;
    for (const std::string& file : probeFiles(paths)) readProbe({file, {}}, batch);
    for (const ProbeSource& source : listed) readProbe(source, batch);
    return batch;
}

ProbeCandidates sameCandidates(BatchProbes& batch, const References& references,
                               const Scope& scope) {
    ProbeCandidates out;
    if (scope.same().empty()) return out;
    SameGroups groups(scope);
    std::vector<std::size_t> groupOf;
    groupOf.reserve(references.encounters.size());
    for (const Encounter& e : references.encounters) groupOf.push_back(groups.of(e.fields));

    std::vector<Probe> kept;
    for (Probe& probe : batch.probes) {
        const std::string name = files::quotedPath(probe.name);
        if (std::string problem = scope.sameProblem(probe.fields); !problem.empty()) {
            out.lines.push_back(name + ": " + problem + "; not ranked");
            continue;
        }
        const std::size_t group = groups.of(probe.fields);
        std::vector<std::size_t> candidates;
        for (std::size_t r = 0; r < groupOf.size(); ++r) {
            if (groupOf[r] == group) candidates.push_back(r);
        }
        if (candidates.empty()) {
            std::string fields;
            for (const Field field : scope.same()) {
                fields += (fields.empty() ? "" : ", ") + std::string(fieldName(field)) + " " +
                          quotedValue(fieldText(probe.fields, field));
            }
            out.lines.push_back(name + ": no reference has the probe's " + fields +
                                ", which --same compares; not ranked");
            continue;
        }
        out.candidates.push_back(std::move(candidates));
        out.groupOf.push_back(group);
        kept.push_back(std::move(probe));
    }
    batch.unusable += batch.probes.size() - kept.size();
    batch.probes = std::move(kept);
    return out;
}

}  // namespace trel::catalogue
