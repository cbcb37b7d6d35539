// The example catalogue shipped in examples/catalogue (TREL_EXAMPLES_DIR, a compile
// definition of the tool's tests): its references, its probes and which individual each shows.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace trel::test {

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

}  // namespace trel::test
