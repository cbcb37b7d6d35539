// One fixed file of a static site (its page, script or style), built into the program so that
// the tool writes it without looking for it on disk. cmake/EmbedFiles.cmake makes a room's list
// of them from its site/ folder.
#pragma once

#include <string_view>

namespace trel::files {

struct SiteAsset {
    const char* name;          // the file's name in the site: "index.html"
    std::string_view content;  // its bytes
};

}  // namespace trel::files
