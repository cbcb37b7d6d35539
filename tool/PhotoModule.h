// The commands that decode or draw pixels check first that the photo module loads, so that an
// installation without it (or with a broken one) says so once, before anything is done, and
// every other command still works.
#pragma once

#include <ostream>
#include <string_view>

namespace trel::tool {

// Returns true iff the photo module loads; otherwise writes "COMMAND: cannot load the photo
// module: ..." on `err`.
bool photoModuleReady(std::string_view command, std::ostream& err);

}  // namespace trel::tool
