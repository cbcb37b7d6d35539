// The trel-compare command line: parses the arguments, runs the chosen subcommand and returns
// the process's exit status (2 for a bad command line or an unusable input file).
#pragma once

#include <ostream>

namespace trel::tool {

int runTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace trel::tool
