#include "renderer/text/PlainText.h"

#include <string_view>

namespace renderer {

namespace {

void collect(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
            continue;
        }
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        const bool breaks = name == "p" || name == "br";
        if (breaks && !out.empty() && out.back() != '\n') out += '\n';
        collect(child, out);
    }
}

}  // namespace

std::string PlainText::of(pugi::xml_node source) {
    std::string out;
    collect(source, out);
    // Publishers indent their sources: the text starts and ends with what it says.
    const size_t first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace renderer
