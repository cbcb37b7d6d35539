// One print file added to a catalogue as an encounter, with the photograph it names, as import
// keeps it. Every path a person types is taken relative to the current folder; the photograph
// is stored relative to the catalogue's import root (the folder it was imported from, or the
// catalogue file's own folder for one never imported, which is then recorded), so that review
// finds it wherever it is run from.
#pragma once

#include <optional>
#include <string>

#include "catalogue/Catalogue.h"

namespace trel::catalogue {

struct PrintToAdd {
    std::string print;       // the print file
    std::string individual;  // by its name or an alternate name, or a new name
    std::string as;          // the encounter path; "" for INDIVIDUAL/<the print file's name>
    std::optional<std::string> image;  // the photograph; nothing for the one the print names
    Metadata metadata;
    EncounterFields fields;
};

// The import root of `catalogue` as recorded, or the catalogue file's folder, absolute.
Result<std::string> importRootOf(Catalogue& catalogue);

// `file` (relative to the current folder, or absolute) as a catalogue keeps a photograph:
// relative to `root` ('/'-separated) when it lies under it, else absolute.
std::string storedPhotographPath(const std::string& file, const std::string& root);

// Reads the print file and adds it to the catalogue at `cataloguePath` as one change
// (`note`), with the fields of `add` and those the print file's keys give (which must agree
// with them, or the print is refused with one line). Returns the encounter as stored, print
// included.
Result<Encounter> addPrintFile(const std::string& cataloguePath, const PrintToAdd& add,
                               const ChangeNote& note);

}  // namespace trel::catalogue
