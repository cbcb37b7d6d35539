#include "tool/Tool.h"

#include <optional>
#include <vector>

#include "tool/AnnotateCommand.h"
#include "tool/CatalogueCommand.h"
#include "tool/CompareCommand.h"
#include "tool/DuplicatesCommand.h"
#include "tool/EvaluateCommand.h"
#include "tool/ExtractCommand.h"
#include "tool/HistoriesCommand.h"
#include "tool/IdentifyCommand.h"
#include "tool/Output.h"
#include "tool/PhotoCommand.h"
#include "tool/RenderCommand.h"
#include "tool/ReviewCommand.h"
#include "tool/SynthCommand.h"

namespace trel::tool {

int runTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Compares prints: sets of elliptical elements tied together by three anchors."};
    app.name("trel-compare");
    app.require_subcommand(1);
    const std::vector<Command> commands = {
        addCompareCommand(app),   addIdentifyCommand(app),   addCatalogueCommand(app),
        addEvaluateCommand(app),  addDuplicatesCommand(app), addRenderCommand(app),
        addReviewCommand(app),    addSynthCommand(app),      addPhotoCommand(app),
        addExtractCommand(app),   addAnnotateCommand(app),   addSplitCommand(app),
        addHistoriesCommand(app),
    };
    int status = kExitBadInput;
    try {
        app.parse(argc, argv);
        for (const Command& command : commands) {
            if (command.app->parsed()) status = command.run(out, err);
        }
    } catch (const CLI::ParseError& e) {
        // --help is a "parse error" with exit code 0.
        status = app.exit(e, out, err) == 0 ? kExitSuccess : kExitBadInput;
    }
    // Whatever the command did, output that did not all go out is no success.
    if (const std::optional<int> failed = outputFailure(out, err)) return *failed;
    return status;
}

}  // namespace trel::tool
