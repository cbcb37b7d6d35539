// A subcommand of trel-compare: its CLI11 subcommand and what runs once the command line has
// been parsed into it. Each subcommand adds itself with an add...Command(CLI::App&) function.
#pragma once

#include <functional>
#include <ostream>

#include <CLI/CLI.hpp>

#include "tool/ExitStatus.h"

namespace trel::tool {

struct Command {
    CLI::App* app;                                                 // owned by the parent app
    std::function<int(std::ostream& out, std::ostream& err)> run;  // returns the exit status
};

}  // namespace trel::tool
