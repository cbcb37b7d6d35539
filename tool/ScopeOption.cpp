#include "tool/ScopeOption.h"

#include "files/QuotedPath.h"

namespace trel::tool {

void addWhereOption(CLI::App& app, std::vector<std::string>& where) {
    app.add_option("--where", where,
                   "only encounters meeting it, such as: side=left | site=A,B (either) | "
                   "date>=2024-04-01 | date<2025-01-01 | quality>=2 | observer=NAME; a "
                   "trailing comma also takes those with the field empty (side=left,); may "
                   "be repeated, each must hold");
}

void addSameOption(CLI::App& app, std::vector<std::string>& same, const std::string& help) {
    app.add_option("--same", same, help + "; side,site or repeated for both")->delimiter(',');
}

std::optional<catalogue::Scope> parseWhere(const std::string& command,
                                           const std::vector<std::string>& where, std::ostream& err,
                                           const std::vector<std::string>& same) {
    files::Result<catalogue::Scope> scope = catalogue::Scope::parse(where, same);
    if (!scope.value) {
        err << command << ": " << scope.error << '\n';
        return std::nullopt;
    }
    return std::move(*scope.value);
}

bool keepInScope(const catalogue::Scope& scope, const std::string& cataloguePath,
                 catalogue::References& references, std::ostream& err) {
    catalogue::keepInScope(references, scope);
    if (references.encounters.empty() && !scope.empty()) {
        err << files::quotedPath(cataloguePath) << ": no encounter is " << scope.text()
            << "; nothing to compare against\n";
        return false;
    }
    return true;
}

}  // namespace trel::tool
