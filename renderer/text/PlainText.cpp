#include "renderer/text/PlainText.h"

#include <string_view>

namespace renderer {

namespace {

// pugixml walks the tree without recursion: a book's source may nest as deep as its file does.
class Collector : public pugi::xml_tree_walker {
public:
    std::string out;

    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            out += node.value();
        } else if (node.type() == pugi::node_element) {
            const std::string_view name = node.name();
            if ((name == "p" || name == "br") && !out.empty() && out.back() != '\n') out += '\n';
        }
        return true;
    }
};

}  // namespace

std::string PlainText::of(pugi::xml_node source) {
    Collector collector;
    source.traverse(collector);
    const std::string& out = collector.out;
    // Publishers indent their sources: the text starts and ends with what it says.
    const size_t first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace renderer
