/*
 * Wraps pugixml for parsing with a depth limit and for reading trimmed element text, and escapes
 * text for writing. parse() throws unless the document passes its checks, so callers can go
 * straight to the root element afterwards.
 */
#include "app/publish/XmlText.h"

#include <algorithm>
#include <stdexcept>

namespace publish {

namespace {

// The deepest element's level below `doc`, walked without recursion.
int depth(const pugi::xml_document& doc) {
    // The root is level 0, and text nodes count as a level too: <a><b/><c><d/></c></a> gives 2,
    // and <a>x</a> gives 1. Looping instead of recursing keeps deep input from using up the stack
    // before the limit is tested.
    int level = 0, deepest = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.first_child()) {
            node = node.first_child();
            deepest = std::max(deepest, ++level);
            continue;
        }
        // Climbs until a node has a next sibling. Past the document itself the node becomes null,
        // which ends the outer loop.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --level;
        }
        if (node) node = node.next_sibling();
    }
    return deepest;
}

}  // namespace

std::string XmlText::trimmed(std::string_view s) {
    constexpr const char* kSpace = " \t\r\n";
    const size_t begin = s.find_first_not_of(kSpace);
    if (begin == std::string_view::npos) return {};
    return std::string(s.substr(begin, s.find_last_not_of(kSpace) - begin + 1));
}

std::string XmlText::at(const pugi::xml_node& node, const char* path) {
    // A missing path gives a null node, whose child_value() is an empty string. Only the first
    // text child is read, so <a>one<b/>two</a> gives "one".
    return trimmed(node.first_element_by_path(path).child_value());
}

void XmlText::parse(pugi::xml_document& doc, std::string_view xml, const std::string& label) {
    // load_buffer copies the text, so `xml` need not outlive `doc`.
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) throw std::runtime_error(label + ": offset " + std::to_string(parsed.offset) + ": " + parsed.description());
    if (!doc.document_element()) throw std::runtime_error(label + ": no root element");
    if (depth(doc) > kMaxDepth)
        throw std::runtime_error(label + ": elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
}

std::string XmlText::escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Each input character is looked at once, so the "&" of an entity just written is not escaped
    // again, while an "&amp;" in the input becomes "&amp;amp;".
    for (const char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace publish
