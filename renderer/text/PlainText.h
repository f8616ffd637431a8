#pragma once

#include <string>

#include <pugixml.hpp>

namespace renderer {

// The plain text of a `text` item's `source`: its character data in document order; a `p` or `br`
// element starts a new line.
class PlainText {
public:
    static std::string of(pugi::xml_node source);
};

}  // namespace renderer
