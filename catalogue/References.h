// The references of an identification, loaded whole: a catalogue file, a folder in the
// layouts of Sources.h, or a JSON list of print files. Which one `path` is follows from what
// is there: a folder, a file that begins as SQLite files do, or else a list.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Scope.h"
#include "model/Print.h"

namespace trel::catalogue {

struct References {
    // In catalogue order (by encounter path). An encounter's path is its path relative to the
    // folder it was imported from for a catalogue file, and the file's path as opened for a
    // folder or a list.
    std::vector<Encounter> encounters;
    std::vector<std::string> individuals;   // by name, each once
    std::vector<std::size_t> individualOf;  // encounters[i] shows individuals[individualOf[i]]
    std::vector<std::string> skipped;       // one line per unusable print file
    std::vector<std::string> notes;         // what a folder's listing passed over
    // A catalogue file's alternate names, each with the name of its individual.
    std::map<std::string, std::string> alternateNames;
    // Where a catalogue file's relative photograph paths start: the folder it was imported
    // from as recorded, else the file's own folder; "" for a folder or a list.
    std::string imageRoot;

    // Views of the encounters' prints, valid while `encounters` is unchanged.
    std::vector<PrintView> views() const;
};

// A fingerprint of the references' content: every encounter's path, individual and print
// bits, in order, as 16 hex digits (64-bit FNV-1a). Two loads of one catalogue give the same
// one; any change to what is compared gives another, with all but certainty.
std::string contentFingerprint(const References& references);

// Loads the references at `path`. `progress` is called with the files read so far (for a
// catalogue file, once, when it is read); a stop request ends the reading early, with
// `stopped` set in the result. Refused with one line when `path` cannot be listed or opened.
struct LoadedReferences {
    References references;
    bool stopped = false;
};
Result<LoadedReferences> loadReferences(
    const std::string& path,
    const std::function<void(std::size_t done, std::size_t total)>& progress = {},
    std::stop_token stop = {});

// Keeps the encounters that meet `scope`'s conditions (Scope::matches), in order, with their
// individuals indexed again. Returns the number left out.
std::size_t keepInScope(References& references, const Scope& scope);

}  // namespace trel::catalogue
