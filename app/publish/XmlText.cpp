#include "app/publish/XmlText.h"

#include <stdexcept>

namespace publish {

std::string XmlText::trimmed(std::string_view s) {
    constexpr const char* kSpace = " \t\r\n";
    const size_t begin = s.find_first_not_of(kSpace);
    if (begin == std::string_view::npos) return {};
    return std::string(s.substr(begin, s.find_last_not_of(kSpace) - begin + 1));
}

std::string XmlText::at(const pugi::xml_node& node, const char* path) {
    return trimmed(node.first_element_by_path(path).child_value());
}

void XmlText::parse(pugi::xml_document& doc, std::string_view xml, const std::string& label) {
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) throw std::runtime_error(label + ": offset " + std::to_string(parsed.offset) + ": " + parsed.description());
    if (!doc.document_element()) throw std::runtime_error(label + ": no root element");
}

std::string XmlText::escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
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
