#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "runtime/display/Sprite.h"

namespace rt {
class Loader;
}

namespace renderer {

// A `_3d` item: the model's picture (`splash`, under data/imgs/) in its region with a "3D" mark;
// a tap asks the host for the 3D viewer through the engine hook "open3D" with {model, splash,
// page} (the viewer itself is the host's).
class Object3DItem : public rt::Sprite {
public:
    static constexpr const char* HOOK = "open3D";

    static std::shared_ptr<Object3DItem> make(pugi::xml_node xml, int page);
    Object3DItem(pugi::xml_node xml, int page);

    // The hook's answer.
    rt::Value open();

    const std::string model;
    const std::string splash;
    const int page;

private:
    void build(pugi::xml_node xml);

    std::shared_ptr<rt::Loader> picture_;
};

}  // namespace renderer
