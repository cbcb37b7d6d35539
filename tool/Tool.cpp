#include "tool/Tool.h"

#include <vector>

#include "tool/CatalogueCommand.h"
#include "tool/CompareCommand.h"
#include "tool/IdentifyCommand.h"
#include "tool/RenderCommand.h"
#include "tool/SynthCommand.h"

namespace trel::tool {

int runTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Compares prints: sets of elliptical elements tied together by three anchors."};
    app.name("trel-compare");
    app.require_subcommand(1);
    const std::vector<Command> commands = {
        addCompareCommand(app), addIdentifyCommand(app), addCatalogueCommand(app),
        addRenderCommand(app),  addSynthCommand(app),
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help is a "parse error" with exit code 0.
        return app.exit(e, out, err) == 0 ? kExitSuccess : kExitBadInput;
    }
    for (const Command& command : commands) {
        if (command.app->parsed()) return command.run(out, err);
    }
    return kExitBadInput;  // unreachable: one subcommand is required
}

}  // namespace trel::tool
