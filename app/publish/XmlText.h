#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace publish {

// Element texts as the reader takes them, and text made safe to put into XML.
class XmlText {
public:
    // Without white space at either end.
    static std::string trimmed(std::string_view s);
    // The trimmed text of the first element at `path` below `node`; empty when there is none.
    static std::string at(const pugi::xml_node& node, const char* path);
    // Deeper nesting than any book source needs; pugixml frees and writes out nodes recursively.
    static constexpr int kMaxDepth = 256;
    // Parses `xml` into `doc`; throws std::runtime_error, naming `label` and where, when it is not
    // well-formed, has no root element or nests elements deeper than kMaxDepth.
    static void parse(pugi::xml_document& doc, std::string_view xml, const std::string& label);
    // `&`, `<`, `>`, `"` and `'` as entities.
    static std::string escaped(std::string_view s);
};

}  // namespace publish
