// Runs the trel-compare command line in-process, as the tests of its commands do.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tool/Tool.h"

namespace trel::test {

// Passes arguments to tool::runTool, which writes to string streams instead of the console, and
// returns its status with both texts; lines() then splits a text for checks line by line.
struct ToolRun {
    int status;
    std::string out, err;
};

inline ToolRun runWith(std::vector<std::string> args) {
    args.insert(args.begin(), "trel-compare");
    std::vector<const char*> argv;
    // These pointers refer into args, so the program name has to be inserted before they are
    // taken.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = tool::runTool(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// A final newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b".
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

}  // namespace trel::test
