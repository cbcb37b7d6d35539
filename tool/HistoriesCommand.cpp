#include "tool/HistoriesCommand.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Scope.h"
#include "files/QuotedPath.h"
#include "histories/CatalogueHistories.h"
#include "tool/ScopeOption.h"

namespace trel::tool {

using files::quotedPath;
using files::Result;

namespace {

struct HistoriesCommandOptions {
    std::string catalogue;
    std::string occasions;
    std::string every;
    std::string from;
    std::string to;
    std::vector<std::string> where;
    std::string groups;
    std::string format;
    std::string output;
};

// The date of `--NAME VALUE`, or a line on `err`.
std::optional<catalogue::CalendarDate> dateOption(const std::string& name, const std::string& value,
                                                  std::ostream& err) {
    const auto day = catalogue::parseIsoDate(value);
    if (!day)
        err << "histories: --" << name << ' ' << quotedPath(value) << ": not a date (YYYY-MM-DD)\n";
    return day;
}

int runHistories(const HistoriesCommandOptions& o, std::ostream& out, std::ostream& err) {
    histories::HistoriesRequest request;
    request.catalogue = o.catalogue;
    request.output = o.output;
    request.format = *histories::historyFormatNamed(o.format);
    std::optional<catalogue::Scope> scope = parseWhere("histories", o.where, err);
    if (!scope) return kExitBadInput;
    request.options.scope = std::move(*scope);
    if (!o.groups.empty()) {
        Result<catalogue::Field> field = histories::parseGroupField(o.groups);
        if (!field.value) {
            err << "histories: --groups: " << field.error << '\n';
            return kExitBadInput;
        }
        request.options.groupBy = *field.value;
    }
    if (o.occasions.empty() && o.every.empty()) {
        err << "histories: give the occasions: --occasions OCC.csv or --every 1d|7d|month|year\n";
        return kExitBadInput;
    }
    if (!o.occasions.empty()) {
        request.occasionsFile = o.occasions;
    } else {
        Result<histories::Every> every = histories::parseEvery(o.every);
        if (!every.value) {
            err << "histories: --every: " << every.error << '\n';
            return kExitBadInput;
        }
        request.every = *every.value;
        if (!o.from.empty() && !(request.from = dateOption("from", o.from, err))) {
            return kExitBadInput;
        }
        if (!o.to.empty() && !(request.to = dateOption("to", o.to, err))) return kExitBadInput;
    }

    const Result<histories::HistoriesWritten> written = histories::writeHistories(request);
    if (!written.value) {
        err << written.error << '\n';
        return kExitBadInput;
    }
    out << histories::summaryText(written.value->histories) << '\n';
    out << "scope: " << written.value->histories.scope << '\n';
    if (written.value->zone) out << "detectors in " << written.value->zone->name() << '\n';
    out << "wrote";
    for (std::size_t i = 0; i < written.value->files.size(); ++i) {
        out << (i == 0 ? " " : " and ") << quotedPath(written.value->files[i]);
    }
    out << '\n';
    return kExitSuccess;
}

}  // namespace

Command addHistoriesCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand(
        "histories",
        "Capture histories of the catalogue's encounters for population models: Program MARK, "
        "RMark, secr or a matrix");
    auto o = std::make_shared<HistoriesCommandOptions>();
    app->add_option("CATALOGUE", o->catalogue, "catalogue file")->required();
    CLI::Option* occasions = app->add_option(
        "--occasions", o->occasions,
        "CSV of occasions: occasion,start,end (ISO dates, both included, not overlapping)");
    CLI::Option* every = app->add_option(
        "--every", o->every, "occasions of fixed length from --from: 1d, 7d, ..., month or year");
    occasions->excludes(every);
    CLI::Option* from = app->add_option("--from", o->from,
                                        "first day of the bins (default: the first date in scope)");
    CLI::Option* to =
        app->add_option("--to", o->to, "last day of the bins (default: the last date in scope)");
    from->needs(every);
    to->needs(every);
    addWhereOption(*app, o->where);
    app->add_option("--groups", o->groups,
                    "group individuals by this field at first capture: site, side, observer or "
                    "quality");
    app->add_option("--format", o->format, "mark, rmark, secr or matrix")
        ->required()
        ->check(CLI::IsMember({"mark", "rmark", "secr", "matrix"}));
    app->add_option("-o,--output", o->output,
                    "file to write; for secr the stem of OUT.captures.txt and OUT.detectors.txt")
        ->required();
    return {app, [o](std::ostream& out, std::ostream& err) { return runHistories(*o, out, err); }};
}

}  // namespace trel::tool
