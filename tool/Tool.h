// The trel-compare command line: parses the arguments, runs the chosen subcommand and returns
// the process's exit status (2 for a bad command line, an unusable input file or output that
// could not be written; see outputFailure for a pipe whose reader has gone).
#pragma once

#include <ostream>

namespace trel::tool {

int runTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace trel::tool
