#include "files/PrintBundle.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "files/FileText.h"
#include "files/PrintFile.h"
#include "files/QuotedPath.h"

namespace trel::files {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A name that writes a file in the folder it is given to and nowhere else.
bool plainName(const std::string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0 &&
           name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos && name[0] != '.';
}

// The photograph as the print file names it: relative to the print's folder, else absolute.
std::string imageFrom(const fs::path& folder, const std::string& image) {
    if (image.empty()) return image;
    const fs::path absolute = fs::absolute(image).lexically_normal();
    const fs::path relative = absolute.lexically_relative(fs::absolute(folder));
    return relative.empty() ? absolute.string() : relative.generic_string();
}

}  // namespace

BundleRead readPrintBundle(const std::string& path) {
    BundleRead read;
    const FileText file = readRegularFile(path);
    if (!file.text) {
        read.error = quotedPath(path) + ": " + file.error;
        return read;
    }
    try {
        const json document = json::parse(*file.text);
        const auto prints = document.is_object() ? document.find("prints") : document.end();
        if (!document.is_object() || prints == document.end() || !prints->is_array()) {
            read.error = quotedPath(path) + ": must be a JSON object with a list \"prints\"";
            return read;
        }
        for (std::size_t i = 0; i < prints->size(); ++i) {
            const json& entry = (*prints)[i];
            const std::string label = path + ": print " + std::to_string(i);
            const auto name = entry.is_object() ? entry.find("print") : entry.end();
            if (name == entry.end() || !name->is_string() || !plainName(name->get<std::string>())) {
                read.errors.push_back(quotedPath(label) +
                                      ": \"print\" must be a file name ending in .json");
                continue;
            }
            PrintReadResult parsed = parsePrint(entry.dump(), label);
            if (!parsed.print) {
                read.errors.push_back(parsed.error);
                continue;
            }
            read.prints.push_back(
                {name->get<std::string>(), std::move(*parsed.print), std::move(parsed.image)});
        }
    } catch (const json::exception&) {
        read.error = quotedPath(path) + ": not valid JSON";
    }
    return read;
}

BundleWrite writeBundledPrints(const std::vector<BundledPrint>& prints, const std::string& folder) {
    BundleWrite result;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        result.errors.push_back(quotedPath(folder) + ": cannot create the folder");
        return result;
    }
    for (const BundledPrint& p : prints) {
        const fs::path target = fs::path(folder) / p.name;
        if (fs::exists(fs::symlink_status(target, ec))) {
            result.errors.push_back(quotedPath(target.string()) +
                                    ": already exists; left as it is");
            continue;
        }
        if (auto error = writePrintFile(target.string(), p.print, imageFrom(folder, p.image))) {
            result.errors.push_back(*error);
            continue;
        }
        ++result.written;
    }
    return result;
}

}  // namespace trel::files
