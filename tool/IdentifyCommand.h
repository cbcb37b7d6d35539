// `trel-compare identify PROBE CATALOGUE [--top N] [--json] [--threads N] [settings]`: ranks
// every reference of a catalogue (a folder of print files or a JSON list of them) against the
// probe and prints the best N as a table or as JSON. Unusable catalogue files are reported one
// line each on stderr and skipped; a summary closes the run on stderr. Exit status 0 when
// every file was read, 1 when some were skipped, 2 for a bad command line, an unusable probe
// or a catalogue that cannot be listed.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addIdentifyCommand(CLI::App& parent);

}  // namespace trel::tool
