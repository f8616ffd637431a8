#include "engine/XmlTree.h"

namespace engine {

void XmlTree::remove(pugi::xml_node node) {
    pugi::xml_node parent = node.parent();
    if (!parent) return;
    removeChildren(node);
    parent.remove_child(node);
}

// Down to a leaf, remove it, back up one level, and again: every removal frees one childless node.
void XmlTree::removeChildren(pugi::xml_node node) {
    pugi::xml_node current = node;
    while (current) {
        if (pugi::xml_node child = current.first_child()) {
            current = child;
            continue;
        }
        if (current == node) return;
        pugi::xml_node up = current.parent();
        up.remove_child(current);
        current = up;
    }
}

}  // namespace engine
