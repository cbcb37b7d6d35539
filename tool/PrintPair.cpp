#include "tool/PrintPair.h"

#include "model/PairCode.h"

namespace trel::tool {

std::optional<PrintPair> readPrintPair(const std::string& referencePath,
                                       const std::string& probePath, std::ostream& err) {
    PrintReadResult reference = readPrintFile(referencePath);
    if (!reference.print) {
        err << reference.error << '\n';
        return std::nullopt;
    }
    PrintReadResult probe = readPrintFile(probePath);
    if (!probe.print) {
        err << probe.error << '\n';
        return std::nullopt;
    }
    if (reference.print->count() > kMaxReferenceElements) {
        err << referencePath << ": a reference print holds at most " << kMaxReferenceElements
            << " elements, so that pair codes can name them\n";
        return std::nullopt;
    }
    return PrintPair{std::move(*reference.print), std::move(*probe.print)};
}

}  // namespace trel::tool
