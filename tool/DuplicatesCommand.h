// trel-compare duplicates: every encounter of a catalogue against every encounter of another
// individual, the pairs below a score limit, best first; one shard of that work for a cluster,
// and the merge of the shards' parts.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addDuplicatesCommand(CLI::App& parent);

}  // namespace trel::tool
