#pragma once

#include <string>

#include "engine/content/items/base/Asset.h"

namespace engine {

// A link box ("BtnBox"): a click turns to page `target` (action "internal") or opens the web
// address `target` (action "external", http and https only, through the device).
class Button : public Asset {
public:
    explicit Button(const ItemContext& context) : Asset(context, "BtnBox") {}

    void create(pugi::xml_node xml) override;
    void clicked();

    std::string target;
    std::string action;
};

}  // namespace engine
