// `trel-compare histories CATALOGUE (--occasions OCC.csv | --every 7d [--from D --to D])
// [--where EXPR]... [--groups FIELD] --format mark|rmark|secr|matrix -o OUT`: the capture
// histories of a catalogue's encounters as the files population-model programs read
// (histories/CatalogueHistories.h).
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addHistoriesCommand(CLI::App& parent);

}  // namespace trel::tool
