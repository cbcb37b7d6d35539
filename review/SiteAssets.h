// The review site's fixed files (the page, its script and its style), built into the program
// from review/site/.
#pragma once

#include <span>

#include "files/SiteAsset.h"

namespace trel::review {

using files::SiteAsset;

std::span<const SiteAsset> siteAssets();

}  // namespace trel::review
