// The probes a batch names: a file as it is, a folder as its print files in name order. Each
// is read and checked (its pair codes must fit in 32 bits); what a person should know about
// it before trusting its ranking comes with it. Plain functions over the file system; safe on
// any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/Print.h"

namespace trel::catalogue {

struct Probe {
    std::string name;  // the path as given, or the folder joined with the file name
    Print print;
};

struct BatchProbes {
    std::vector<Probe> probes;       // the usable ones, in the order named
    std::vector<std::string> lines;  // one per unusable probe and per warning, in that order
    std::size_t unusable = 0;
};

// The probe files `paths` name. A folder that cannot be listed or holds no print file stands
// for itself, so that reading it fails with its own line.
std::vector<std::string> probeFiles(const std::vector<std::string>& paths);

// Reads the probes of `paths` (files or folders, as probeFiles takes them).
BatchProbes readProbes(const std::vector<std::string>& paths);

}  // namespace trel::catalogue
