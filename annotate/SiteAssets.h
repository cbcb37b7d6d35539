// The annotation site's fixed files (the page, its script and its style), built into the program
// from annotate/site/.
#pragma once

#include <span>

#include "files/SiteAsset.h"

namespace trel::annotate {

using files::SiteAsset;

std::span<const SiteAsset> siteAssets();

}  // namespace trel::annotate
