#include "files/PrintPair.h"

#include "files/QuotedPath.h"
#include "model/PairCode.h"

namespace trel::files {

std::optional<std::string> referenceTooLarge(const std::string& path, std::int32_t count) {
    if (count <= kMaxReferenceElements) return std::nullopt;
    return quotedPath(path) + ": a reference print holds at most " +
           std::to_string(kMaxReferenceElements) + " elements, so that pair codes can name them";
}

std::optional<std::string> probeTooLarge(const std::string& path, std::int32_t count) {
    if (count <= kMaxProbeElements) return std::nullopt;
    return quotedPath(path) + ": a probe print holds at most " + std::to_string(kMaxProbeElements) +
           " elements, so that its pair codes fit in 32 bits";
}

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
    std::optional<std::string> tooLarge =
        referenceTooLarge(referencePath, reference.print->count());
    if (!tooLarge) tooLarge = probeTooLarge(probePath, probe.print->count());
    if (tooLarge) {
        err << *tooLarge << '\n';
        return std::nullopt;
    }
    return PrintPair{std::move(*reference.print), std::move(*probe.print),
                     std::move(reference.image), std::move(probe.image)};
}

}  // namespace trel::files
