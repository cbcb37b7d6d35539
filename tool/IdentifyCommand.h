// `trel-compare identify PROBE... CATALOGUE [--top N] [--format F] [--by individual]
// [--new-above X] [--threads N] [settings]`: loads the catalogue (a catalogue file, a folder of
// print files, flat or one subfolder per individual, or a JSON list of them) once, ranks every
// reference against each probe on one pool of workers and writes each probe's best N rows as
// they are done (RankingOutput.h). Unusable probe and catalogue files are reported one line
// each on stderr and left out; a summary closes the run on stderr. Exit status 0 when every
// file was read, 1 when some were left out, 2 for a bad command line, no usable probe or a
// catalogue that cannot be opened, 130 after Ctrl-C (the probes ranked by then are written).
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addIdentifyCommand(CLI::App& parent);

}  // namespace trel::tool
