// `--date`, `--site`, ..., `--quality` of the commands that give an encounter's typed fields
// (catalogue add, catalogue set): the options and their parse, as a manifest's columns read.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "catalogue/EncounterFields.h"

namespace trel::tool {

// The fields as given, by catalogue::Field; nothing for an option not given.
using FieldOptions = std::array<std::optional<std::string>, catalogue::kAllFields.size()>;

// Adds one option per field, filling `fields`.
void addFieldOptions(CLI::App& app, FieldOptions& fields);

// Sets each field given into `into` (an empty value clears it) and returns the fields given,
// or nothing after one line on `err` ("COMMAND: --side: \"up\" is not a side ...").
std::optional<std::vector<catalogue::Field>> readFieldOptions(const std::string& command,
                                                              const FieldOptions& fields,
                                                              catalogue::EncounterFields& into,
                                                              std::ostream& err);

}  // namespace trel::tool
