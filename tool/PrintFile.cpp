#include "tool/PrintFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <nlohmann/json.hpp>

namespace trel::tool {
namespace {

using nlohmann::json;

// One line, whatever bytes the file or the parser's message held.
std::string errorLine(std::string_view fileName, std::string_view what) {
    std::string line;
    line.reserve(fileName.size() + 2 + what.size());
    line.append(fileName).append(": ").append(what);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return line;
}

// nlohmann's messages open with "[json.exception.parse_error.101] "; the rest is for people.
std::string_view withoutExceptionTag(std::string_view message) {
    const std::size_t end = message.find("] ");
    // Searching backwards from position 0 can match only at the start, so a message that merely
    // contains "] " further on is left whole.
    if (message.rfind("[json.exception.", 0) == 0 && end != std::string_view::npos) {
        message.remove_prefix(end + 2);
    }
    return message;
}

// Reads [x, y] into out[0], out[1]. Returns false iff it is not two numbers.
bool readPoint(const json& point, double* out) {
    if (!point.is_array() || point.size() != 2) return false;
    for (std::size_t k = 0; k < 2; ++k) {
        // Integers pass as well as fractions and are converted to double. When the second
        // coordinate is refused the first has already been stored, so after a false return the
        // contents of out must not be used.
        if (!point[k].is_number()) return false;
        out[k] = point[k].get<double>();
    }
    return true;
}

// Reads [[x, y], [x, y]] into out[0..3]. Returns false iff it is not two points.
bool readAxis(const json& axis, double* out) {
    return axis.is_array() && axis.size() == 2 && readPoint(axis[0], out) &&
           readPoint(axis[1], out + 2);
}

// Reads one element into its nine-double record. Returns what is wrong, if anything.
std::optional<std::string> readElement(const json& element, double* record) {
    if (!element.is_object()) return "must be an object with \"axis1\", \"axis2\" and \"value\"";
    const char* const axes[] = {"axis1", "axis2"};
    for (std::size_t a = 0; a < 2; ++a) {
        const auto it = element.find(axes[a]);
        if (it == element.end()) return std::string("missing \"") + axes[a] + "\"";
        // The axes lie one after the other in the record: axis1 fills doubles 0 to 3 and axis2
        // fills 4 to 7, each as x, y, x, y.
        if (!readAxis(*it, record + 4 * a)) {
            return std::string(axes[a]) + " must be two points [x, y]";
        }
    }
    const auto value = element.find("value");
    if (value == element.end()) return "missing \"value\"";
    if (!value->is_number()) return "value must be a number";
    record[kValueIndex] = value->get<double>();
    return std::nullopt;
}

// The print in `document`, or what is wrong with it (without the file name).
std::optional<std::string> readDocument(const json& document, Print& print) {
    if (!document.is_object()) return "must be a JSON object with \"anchors\" and \"elements\"";

    const auto anchors = document.find("anchors");
    if (anchors == document.end()) return "missing \"anchors\"";
    if (!anchors->is_array() || anchors->size() != kAnchorCount) {
        return "anchors must be a list of three points [x, y]";
    }
    for (std::size_t i = 0; i < kAnchorCount; ++i) {
        if (!readPoint((*anchors)[i], &print.anchors[2 * i])) {
            return "anchor " + std::to_string(i) + " must be a point [x, y]";
        }
    }

    const auto elements = document.find("elements");
    if (elements == document.end()) return "missing \"elements\"";
    if (!elements->is_array()) return "elements must be a list";
    if (elements->size() > kMaxElements) {
        return "more than " + std::to_string(kMaxElements) + " elements";
    }
    print.records.resize(elements->size() * kRecordSize);
    for (std::size_t i = 0; i < elements->size(); ++i) {
        if (auto problem = readElement((*elements)[i], &print.records[i * kRecordSize])) {
            return "element " + std::to_string(i) + ": " + *problem;
        }
    }
    return std::nullopt;
}

// Appends the shortest digits that read back to x; to_chars ignores the locale, so the decimal
// point is never a comma. An infinity or NaN would come out as a word that JSON does not have,
// which is why writePrintFile tests for them first.
void appendNumber(std::string& out, double x) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    out.append(buffer, end);
    // "-0" reads back as the integer 0; "-0.0" keeps the sign.
    if (x == 0 && std::signbit(x)) out.append(".0");
}

void appendPoint(std::string& out, const double* xy) {
    out.push_back('[');
    appendNumber(out, xy[0]);
    out.append(", ");
    appendNumber(out, xy[1]);
    out.push_back(']');
}

void appendAxis(std::string& out, const double* ends) {
    out.push_back('[');
    appendPoint(out, ends);
    out.append(", ");
    appendPoint(out, ends + 2);
    out.push_back(']');
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

PrintReadResult parsePrint(std::string_view text, std::string_view fileName) {
    try {
        const json document = json::parse(text.begin(), text.end());
        Print print;
        if (auto problem = readDocument(document, print)) {
            return {std::nullopt, errorLine(fileName, *problem)};
        }
        return {std::move(print), {}};
    } catch (const json::exception& e) {
        return {std::nullopt, errorLine(fileName, "not valid JSON: " +
                                                      std::string(withoutExceptionTag(e.what())))};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, errorLine(fileName, "too large to read into memory")};
    }
}

PrintReadResult readPrintFile(const std::string& path) {
    errno = 0;
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) return {std::nullopt, errorLine(path, std::strerror(errno))};
    std::string text;
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
    if (std::ferror(file.get())) return {std::nullopt, errorLine(path, std::strerror(errno))};
    return parsePrint(text, path);
}

std::string formatPrint(const Print& print) {
    std::string out = "{\n  \"anchors\": [";
    for (std::size_t i = 0; i < kAnchorCount; ++i) {
        if (i > 0) out.append(", ");
        appendPoint(out, &print.anchors[2 * i]);
    }
    out.append("],\n  \"elements\": [");
    const std::size_t count = print.records.size() / kRecordSize;
    for (std::size_t i = 0; i < count; ++i) {
        const double* record = &print.records[i * kRecordSize];
        out.append(i > 0 ? ",\n    " : "\n    ");
        out.append("{\"axis1\": ");
        appendAxis(out, record);
        out.append(", \"axis2\": ");
        appendAxis(out, record + 4);
        out.append(", \"value\": ");
        appendNumber(out, record[kValueIndex]);
        out.push_back('}');
    }
    out.append(count > 0 ? "\n  ]\n}\n" : "]\n}\n");
    return out;
}

std::optional<std::string> writePrintFile(const std::string& path, const Print& print) {
    for (double x : print.anchors) {
        if (!std::isfinite(x)) return errorLine(path, "anchors must be finite numbers");
    }
    for (std::size_t i = 0; i < print.records.size(); ++i) {
        if (!std::isfinite(print.records[i])) {
            return errorLine(path, "element " + std::to_string(i / kRecordSize) +
                                       ": JSON cannot hold a number that is not finite");
        }
    }
    const std::string text = formatPrint(print);
    errno = 0;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return errorLine(path, std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // fclose flushes: its failure is a failed write too.
    if (std::fclose(file.release()) != 0 || !written) return errorLine(path, std::strerror(errno));
    return std::nullopt;
}

}  // namespace trel::tool
