#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/display/Sprite.h"

namespace engine {

class Visuals;

// What an item knows of the page it is built for.
struct ItemContext {
    int id;                            // the page number
    std::shared_ptr<Visuals> visuals;  // the page's bubble queue
};

// The base of every built-in page item: a container that takes the children of a library clip
// into `mc` (each reachable by its name) and is placed on its page by its element's `region`.
class Asset : public rt::Sprite {
public:
    // Throws std::runtime_error when the library has no class `className`.
    Asset(const ItemContext& context, std::string_view className);
    ~Asset() override;

    // Puts the clip's children on the item and builds it from `xml` (a child of the page element).
    void build(pugi::xml_node xml);
    // Builds the item from its element child of the page element.
    virtual void create(pugi::xml_node xml) = 0;
    // The stage was resized.
    virtual void updateSize() {}
    // The items of the pages shown before are silenced.
    virtual void stopInteraction() {}
    // The item's page is among those shown after a page change.
    virtual void pageShown() {}

    // A child of the library clip by its name, or nullptr.
    std::shared_ptr<rt::DisplayObject> part(std::string_view name) const;
    template <class T>
    std::shared_ptr<T> partAs(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(part(name));
    }

    std::shared_ptr<rt::Sprite> mc;
    int id;  // the page number

protected:
    // The element's region: the item at (region/x, region/y), `bg` at 0, 0 sized to the region.
    void place(pugi::xml_node xml);
    // From alpha 0: 800 ms later the item fades in over 0.5 s.
    void fadeInLater();
    // The scale that shows `object` at its own size on screen: 1 / the product of the scales from
    // it up to, not including, `top` (the stage when none); none when it is not below `top`.
    static std::optional<double> screenScale(const rt::DisplayObject& object, const rt::DisplayObject* top = nullptr);
public:
    // The text at `path` under an item's element, without outer white space.
    static std::string text(pugi::xml_node xml, const char* path);
    // A number of the element (Number(text), where nothing or something else than a number is 0).
    static double number(pugi::xml_node xml, const char* path);
    // Scale 1, then the screen scale (up to `top`, the stage when none) when there is one.
    static std::optional<double> showAtOwnSize(rt::DisplayObject& control, const rt::DisplayObject* top = nullptr);

protected:
    // A call that runs only while the item is alive.
    std::function<void()> whileAlive(std::function<void(Asset&)> call);

    std::shared_ptr<Visuals> visuals_;
    double regionWidth_ = 0, regionHeight_ = 0;

private:
    zentrik::TimeOut fadeTimer_;
};

}  // namespace engine
