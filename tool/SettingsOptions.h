// The seven match settings as command-line options, shared by every command that compares.
#pragma once

#include <CLI/CLI.hpp>

#include "model/MatchSettings.h"

namespace trel::tool {

// Adds --mode, --spread-factor, --ratio-test-factor, --min-area-ratio, --max-angle-diff,
// --min-axis-ratio and --max-value-diff to `app`, each writing its field of `settings`, which
// must outlive the parse. The help shows the current values as defaults.
void addSettingsOptions(CLI::App& app, MatchSettings& settings);

}  // namespace trel::tool
