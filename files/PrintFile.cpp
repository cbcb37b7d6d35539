#include "files/PrintFile.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <new>

#include <nlohmann/json.hpp>

#include "files/FileText.h"
#include "files/QuotedPath.h"

namespace trel::files {
namespace {

using nlohmann::json;

// One line, whatever bytes the file name or the parser's message held.
std::string errorLine(std::string_view fileName, std::string_view what) {
    std::string line = quotedPath(fileName);
    line.append(": ").append(what);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return line;
}

// nlohmann's messages open with "[json.exception.parse_error.101] "; the rest is for people.
// The parser's message without its tag, and without the bytes it last read: a file that is
// not a print (a key, a letter) must not have its contents copied into an error line, which
// ends up in terminals, logs and review sites. The line and column say where.
std::string_view withoutExceptionTag(std::string_view message) {
    const std::size_t end = message.find("] ");
    if (message.rfind("[json.exception.", 0) == 0 && end != std::string_view::npos) {
        message.remove_prefix(end + 2);
    }
    if (const std::size_t excerpt = message.find("; last read: ");
        excerpt != std::string_view::npos) {
        message = message.substr(0, excerpt);
    }
    return message;
}

// Reads [x, y] into out[0], out[1]. Returns false iff it is not two numbers.
bool readPoint(const json& point, double* out) {
    if (!point.is_array() || point.size() != 2) return false;
    for (std::size_t k = 0; k < 2; ++k) {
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

// The value of a top-level key as PrintReadResult::properties gives it.
std::optional<std::string> propertyText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    if (value.is_null()) return std::string();
    return std::nullopt;
}

// The print in `document` into `print`, the rest of what it says into `read`, or what is
// wrong with it (without the file name).
std::optional<std::string> readDocument(const json& document, Anchors wanted, Print& print,
                                        PrintReadResult& read) {
    if (!document.is_object()) return "must be a JSON object with \"anchors\" and \"elements\"";
    for (const auto& [key, value] : document.items()) {
        if (key != "image" && key != "anchors" && key != "elements") {
            read.properties.emplace_back(key, propertyText(value));
        }
    }

    if (const auto it = document.find("image"); it != document.end()) {
        if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
            return "image must be the path of a photograph (a non-empty string)";
        }
        read.image = it->get<std::string>();
        // A path cannot hold a NUL byte: the name would open some other file.
        if (read.image.find('\0') != std::string::npos)
            return "image must not contain a NUL character";
    }

    const auto anchors = document.find("anchors");
    const bool anchored = anchors != document.end();
    read.anchored = anchored;
    if (!anchored && wanted == Anchors::Required) return "missing \"anchors\"";
    if (anchored && (!anchors->is_array() || anchors->size() != kAnchorCount)) {
        return "anchors must be a list of three points [x, y]";
    }
    for (std::size_t i = 0; anchored && i < kAnchorCount; ++i) {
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

}  // namespace

PrintReadResult parsePrint(std::string_view text, std::string_view fileName, Anchors anchors) {
    try {
        const json document = json::parse(text.begin(), text.end());
        Print print;
        PrintReadResult read;
        if (auto problem = readDocument(document, anchors, print, read)) {
            return {std::nullopt, errorLine(fileName, *problem)};
        }
        read.print = std::move(print);
        return read;
    } catch (const json::exception& e) {
        return {std::nullopt, errorLine(fileName, "not valid JSON: " +
                                                      std::string(withoutExceptionTag(e.what())))};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, errorLine(fileName, "too large to read into memory")};
    }
}

PrintReadResult readPrintFile(const std::string& path, Anchors anchors) {
    const FileText file = readRegularFile(path);
    if (!file.text) return {std::nullopt, errorLine(path, file.error)};
    PrintReadResult result = parsePrint(*file.text, path, anchors);
    if (!result.image.empty()) {
        // An absolute image path replaces the folder; a relative one is taken within it.
        result.image =
            (std::filesystem::path(path).parent_path() / result.image).lexically_normal().string();
    }
    return result;
}

std::string formatPrint(const Print& print, std::string_view image, bool anchored,
                        std::span<const PrintProperty> properties) {
    // Bytes that are not UTF-8 cannot be JSON text: they are replaced, not thrown on.
    const auto quoted = [](std::string_view text) {
        return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
    };
    std::string out = "{\n";
    if (!image.empty()) out.append("  \"image\": ").append(quoted(image)).append(",\n");
    for (const auto& [key, value] : properties) {
        out.append("  ").append(quoted(key)).append(": ").append(quoted(value)).append(",\n");
    }
    if (anchored) {
        out.append("  \"anchors\": [");
        for (std::size_t i = 0; i < kAnchorCount; ++i) {
            if (i > 0) out.append(", ");
            appendPoint(out, &print.anchors[2 * i]);
        }
        out.append("],\n");
    }
    out.append("  \"elements\": [");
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

std::optional<std::string> writePrintFile(const std::string& path, const Print& print,
                                          std::string_view image, bool anchored,
                                          std::span<const PrintProperty> properties) {
    for (double x : print.anchors) {
        if (!std::isfinite(x)) return errorLine(path, "anchors must be finite numbers");
    }
    for (std::size_t i = 0; i < print.records.size(); ++i) {
        if (!std::isfinite(print.records[i])) {
            return errorLine(path, "element " + std::to_string(i / kRecordSize) +
                                       ": JSON cannot hold a number that is not finite");
        }
    }
    if (auto error = writeWholeFile(path, formatPrint(print, image, anchored, properties)))
        return errorLine(path, *error);
    return std::nullopt;
}

}  // namespace trel::files
