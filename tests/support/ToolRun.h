// Runs the trel-compare command line in-process, as the tests of its commands do, with the
// shipped example catalogue (TREL_EXAMPLES_DIR) and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool/Tool.h"

namespace trel::test {

struct ToolRun {
    int status;
    std::string out, err;
};

inline ToolRun runWith(std::vector<std::string> args) {
    args.insert(args.begin(), "trel-compare");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = tool::runTool(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

inline const std::filesystem::path kCatalogue =
    std::filesystem::path(TREL_EXAMPLES_DIR) / "catalogue";
inline const std::string kReferences = (kCatalogue / "references").string();

struct Truth {
    std::string probe, individual;  // paths, the individual's as a file name
};

// The shipped probes and the individuals they show.
inline std::vector<Truth> shippedTruth() {
    std::ifstream in(kCatalogue / "truth.json");
    std::vector<Truth> truth;
    for (const nlohmann::json& entry : nlohmann::json::parse(in)) {
        truth.push_back(
            {(kCatalogue / entry.at("probe").get<std::string>()).string(),
             std::filesystem::path(entry.at("individual").get<std::string>()).filename().string()});
    }
    return truth;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::path(testing::TempDir()) / (std::string("trel-") + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace trel::test
