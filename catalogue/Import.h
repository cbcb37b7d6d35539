// Import: the print files of a folder (either layout of Sources.h) or of a manifest, added to
// a catalogue file in one transaction. Nothing is written unless every file is usable (or
// the unusable ones are to be skipped) and every encounter path is new to the catalogue.
//
// A new catalogue is built under a temporary name beside it and given its name only when
// complete, and only if nothing has taken the name meanwhile: a failed or interrupted import
// leaves the folder as it was (no file, no journal), and of two imports that create one file
// at once the second says so and changes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"

namespace trel::catalogue {

struct ImportOptions {
    std::optional<std::string> manifest;  // lists the encounters in place of the folder layout
    bool skipBad = false;  // leave unusable print files out (each reported) instead of refusing
    std::string by;        // who imports, for the change log; "" for the login name
    // Called with the print files read so far; a stop request ends the import with nothing
    // written (ImportReport::stopped).
    std::function<void(std::size_t done, std::size_t total)> progress = {};
    std::stop_token stop = {};
    // For tests: runs when a new catalogue is complete under its temporary name, just before
    // it takes its own, so that another import can be run in between.
    std::function<void()> beforePublish = {};
};

struct ImportReport {
    std::size_t added = 0;
    std::vector<std::string> skipped;  // one line per print file left out (skipBad)
    std::vector<std::string> notes;    // what the listing passed over
    // One line per encounter imported whose print is, bit for bit, one the catalogue holds
    // already or one imported before it: the same photograph filed twice counts one animal
    // twice.
    std::vector<std::string> samePrints;
    // Fields filled from the photographs' EXIF where the listing left them empty: the date
    // counts one, a position two (latitude and longitude).
    std::size_t fieldsFromPhotos = 0;
    bool stopped = false;  // a stop request came first: nothing was written
};

// Imports `source` into the catalogue at `cataloguePath`, which is created if missing, as one
// change of its log. The catalogue records `source` as the folder its relative paths start
// from, unless it has one. A print already in the catalogue is imported all the same (a folder
// may well hold one file twice; the duplicate search finds it), and named in
// ImportReport::samePrints. The error names the first
// unusable file and its fault, or what the catalogue refused. An encounter with a photograph
// and no date or no position takes them from the photograph's EXIF where it records them
// (catalogue/PhotoFields.h).
Result<ImportReport> importCatalogue(const std::string& source, const std::string& cataloguePath,
                                     const ImportOptions& options = {});

}  // namespace trel::catalogue
