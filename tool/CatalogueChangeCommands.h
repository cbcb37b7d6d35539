// The catalogue's subcommands that change individuals and read or revert the change log:
// rename, merge, move, set, undo, history, apply.
#pragma once

#include <vector>

#include "tool/Command.h"

namespace trel::tool {

// Adds the subcommands to `catalogue`; each Command runs when its app was parsed.
std::vector<Command> addCatalogueChangeCommands(CLI::App& catalogue);

// Adds --by NAME, who makes the change, to a writing subcommand.
void addByOption(CLI::App& command, std::string& by);

}  // namespace trel::tool
