// An SVG text parsed as XML, with XPath over the SVG namespace (prefix "s"), for the tests of
// pictures.
#pragma once

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace trel::test {

// The points of an SVG "points" attribute: "x,y" pairs apart by spaces.
inline std::vector<std::pair<double, double>> parsePoints(const std::string& text) {
    std::vector<std::pair<double, double>> out;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const std::size_t comma = pair.find(',');
        out.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    return out;
}

class SvgDocument {
public:
    explicit SvgDocument(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "picture.svg", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               xmlFreeDoc) {}

    bool wellFormed() const { return doc_ != nullptr; }

    int count(const std::string& path) const {
        const auto result = evaluate(path);
        return result && result->nodesetval ? result->nodesetval->nodeNr : 0;
    }

    // The string value of the first node found (an attribute's value, an element's text).
    std::string text(const std::string& path) const {
        const auto result = evaluate(path);
        if (!result) return {};
        xmlChar* value = xmlXPathCastToString(result.get());
        std::string out(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return out;
    }

    // The string values of every node found, in document order.
    std::vector<std::string> texts(const std::string& path) const {
        std::vector<std::string> out;
        const auto result = evaluate(path);
        if (!result || !result->nodesetval) return out;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* value = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            out.emplace_back(reinterpret_cast<const char*>(value));
            xmlFree(value);
        }
        return out;
    }

private:
    using Result = std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)>;

    Result evaluate(const std::string& path) const {
        if (!doc_) return {nullptr, xmlXPathFreeObject};
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
            xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
        xmlXPathRegisterNs(context.get(), xml("s"), xml("http://www.w3.org/2000/svg"));
        return {xmlXPathEvalExpression(xml(path.c_str()), context.get()), xmlXPathFreeObject};
    }

    // libxml2 takes UTF-8 text as unsigned characters.
    static const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
};

}  // namespace trel::test
