#include "tool/PrintPair.h"

#include <cstdint>

namespace trel::tool {

namespace {
// A pair code holds the reference index below 1000, and the reference's largest index is its
// element count + 2 (the anchors come first).
constexpr std::int32_t kMaxReferenceElements = 997;
}  // namespace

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
    return PrintPair{std::move(*reference.print), std::move(*probe.print),
                     std::move(reference.image), std::move(probe.image)};
}

}  // namespace trel::tool
