// The probes a batch names: a file as it is, a folder as its print files in name order, and the
// rows of a probe manifest. Each is read and checked (its pair codes must fit in 32 bits, its
// fields must parse); what a person should know about it before trusting its ranking comes
// with it. Plain functions over the file system; safe on any thread.
//
// A probe's typed fields (EncounterFields.h) come from its print file's keys ("side": "left"
// beside "image") and from its manifest row. Either may give a field; where both give one they
// must agree, or the probe is refused with its line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/EncounterFields.h"
#include "catalogue/References.h"
#include "catalogue/Scope.h"
#include "model/Print.h"

namespace trel::catalogue {

struct Probe {
    std::string name;  // the path as given, or the folder joined with the file name
    Print print;
    EncounterFields fields;
};

// A probe file to read, with the fields its manifest row gives (none for a file named on the
// command line).
struct ProbeSource {
    std::string file;
    EncounterFields fields;
};

struct BatchProbes {
    std::vector<Probe> probes;       // the usable ones, in the order named
    std::vector<std::string> lines;  // one per unusable probe and per warning, in that order
    std::size_t unusable = 0;
};

// The probe files `paths` name. A folder that cannot be listed or holds no print file stands
// for itself, so that reading it fails with its own line.
std::vector<std::string> probeFiles(const std::vector<std::string>& paths);

// The probes of a probe manifest: CSV with a "path" column, each path relative to the
// manifest's folder, and any of the field columns an import's manifest takes (by the same
// names and aliases); other columns are ignored. Refused with one line when the manifest
// cannot be read, lists no probe, or a row's value does not parse ("MANIFEST: row 3: column
// side: ...").
Result<std::vector<ProbeSource>> listProbeManifest(const std::string& manifestPath);

// Reads the probes of `paths` (files or folders, as probeFiles takes them), then those of
// `listed`.
BatchProbes readProbes(const std::vector<std::string>& paths,
                       const std::vector<ProbeSource>& listed = {});

// The references each probe is compared with under `scope`'s `--same` fields, and the probes
// that cannot be.
struct ProbeCandidates {
    // candidates[p]: the positions in the references that probe p of the kept ones is compared
    // with, ascending. Empty (no list at all) for a scope without `--same`: every probe is
    // compared with every reference.
    std::vector<std::vector<std::size_t>> candidates;
    // Empty as candidates is, or the group of each kept probe (SameGroups): two probes are
    // compared with each other iff their groups are one.
    std::vector<std::size_t> groupOf;
    std::vector<std::string> lines;  // one per probe refused
};

// Keeps in `batch` the probes that `scope`'s `--same` fields let be compared and moves the
// others to its lines and unusable count: a probe lacking a field that `--same` compares
// ("P: the probe has no side, which --same side compares"), and one that no reference equals
// in those fields. Without `--same`, keeps every probe.
ProbeCandidates sameCandidates(BatchProbes& batch, const References& references,
                               const Scope& scope);

}  // namespace trel::catalogue
