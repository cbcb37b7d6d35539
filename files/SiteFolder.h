// The folder of a static site (the review site, the annotation site): made when missing, and
// emptied of an earlier site of the same kind before it is written again, but never when it
// holds anything else, so that no other file is overwritten. And the names files take in it.
// Plain functions over the file system; one call per folder at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trel::files {

// Makes `folder`, or empties it when it holds the file `marker` (an earlier site of this kind:
// `parts`, files or folders, are removed), or refuses it when it holds anything else. Returns
// nothing when the site may be written, else the line: "FOLDER: holds files that are not
// `what`; give an empty or new folder".
std::optional<std::string> prepareSiteFolder(const std::filesystem::path& folder,
                                             std::string_view marker,
                                             const std::vector<std::string>& parts,
                                             std::string_view what);

// `name` with every byte but letters, digits, '.', '-' and '_' made '_', which neither a URL
// nor a file system reads as anything but a name.
std::string safeFileName(std::string name);

}  // namespace trel::files
