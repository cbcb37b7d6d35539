// The annotation site's fixed files (the page, its script and its style), built into the program
// from annotate/site/ so that the tool writes them without looking for them on disk.
#pragma once

#include <span>
#include <string_view>

namespace trel::annotate {

struct SiteAsset {
    const char* name;          // the file's name in the site: "index.html"
    std::string_view content;  // its bytes
};

std::span<const SiteAsset> siteAssets();

}  // namespace trel::annotate
