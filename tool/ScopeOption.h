// `--where EXPR` of the commands that compare or export a catalogue's encounters and `--same
// FIELD` of those that compare a probe with candidates: the options, their parse, and the
// references cut to the scope (catalogue/Scope.h).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "catalogue/References.h"
#include "catalogue/Scope.h"

namespace trel::tool {

// Adds the repeatable `--where` option, filling `where`.
void addWhereOption(CLI::App& app, std::vector<std::string>& where);

// Adds the repeatable `--same` option (side or site, or both joined by ','), filling `same`;
// `help` says what it keeps.
void addSameOption(CLI::App& app, std::vector<std::string>& same, const std::string& help);

// The scope of the expressions and `--same` fields, or nothing after one line on `err`
// ("COMMAND: --where ...").
std::optional<catalogue::Scope> parseWhere(const std::string& command,
                                           const std::vector<std::string>& where, std::ostream& err,
                                           const std::vector<std::string>& same = {});

// Keeps the references in `scope`. Returns false after one line on `err` when the scope keeps
// none of them ("CAT: no encounter is where side=dorsal; nothing to compare against").
bool keepInScope(const catalogue::Scope& scope, const std::string& cataloguePath,
                 catalogue::References& references, std::ostream& err);

}  // namespace trel::tool
