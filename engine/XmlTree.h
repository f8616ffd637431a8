#pragma once

#include <pugixml.hpp>

namespace engine {

// Removal of parsed XML that holds at any depth. pugixml frees a removed node's subtree
// recursively, so a config element nested a million levels deep (a hostile book) would overflow
// the stack; these take such a subtree apart leaf by leaf, on the heap's terms alone.
class XmlTree {
public:
    // Removes `node` and everything below it from its parent. Nothing for an empty node.
    static void remove(pugi::xml_node node);
    // Removes every child of `node` with its subtree; the node itself and its attributes stay.
    static void removeChildren(pugi::xml_node node);
};

}  // namespace engine
