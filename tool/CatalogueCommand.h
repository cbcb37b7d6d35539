// trel-compare catalogue import|list|add|remove|export: a catalogue file built from folders
// of print files, looked at, changed one encounter at a time, and written back to a folder.
#pragma once

#include "tool/Command.h"

namespace trel::tool {

Command addCatalogueCommand(CLI::App& parent);

}  // namespace trel::tool
