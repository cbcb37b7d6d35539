// The two text files of spatially explicit capture-recapture (secr's read.capthist):
//
//   captures   # Session ID Occasion Detector
//              1 Ash 2 A
//   detectors  # Detector X Y
//              A 512345.678 4649776.220
//
// One capture row per individual, occasion and site it was seen at (two encounters of one
// individual at one site on one occasion are one row, as proximity detectors record them);
// occasions are numbered from 1. A detector is a site, placed at the mean position of its
// counted encounters and projected to metres in the UTM zone of the sites' median longitude
// (histories/Utm.h), which the header names. Counted encounters without a site have no
// detector and are left out, and counted in the header. Fields that are not plain words are
// written in double quotes (a backslash before a quote or backslash in them), as R's
// read.table reads whitespace-separated files. Safe on any thread.
#pragma once

#include <string>

#include "histories/HistoryFiles.h"
#include "histories/Utm.h"

namespace trel::histories {

struct SecrFiles {
    std::string captures;
    std::string detectors;
    UtmZone zone;
};

// The files, in session `session`. Refused with one line when no counted encounter has a site,
// when a site has no position ("site \"B\" has no latitude and longitude"), or when PROJ cannot
// project.
Result<SecrFiles> secrFiles(const Histories& histories, const FileHeader& header,
                            const std::string& session = "1");

}  // namespace trel::histories
