#pragma once

#include <memory>
#include <string_view>

#include "runtime/display/MovieClip.h"
#include "runtime/values/Value.h"
#include "runtime/modules/BoundSymbol.h"
#include "runtime/modules/ClassRegistry.h"

namespace zentrik {

// The behaviour of the skin's button clips: the clip stands on the frame labelled "over", "out"
// or "press" after the pointer enters, leaves, presses or releases, and holds its frame while
// `selected` is true. A missing label leaves the frame alone.
class SimpleBtn : public rt::MovieClip, public rt::BoundSymbol {
public:
    // The behaviour name that skin symbols bind to.
    static constexpr const char* kClassName = "SimpleBtn";

    // Hooks the handlers; the clip stops on its first frame once it is built (create or module).
    explicit SimpleBtn(rt::Timeline timeline = {});
    static std::shared_ptr<SimpleBtn> create(rt::Timeline timeline = {});
    // Makes the class available to module files as kClassName.
    static void defineClass(rt::ClassRegistry& registry = rt::ClassRegistry::instance());

    // Gives any clip the same frame changes. Pointer over and out also fire between the clip's
    // children here. Keeps no reference to the clip; cannot be undone.
    static void map(rt::MovieClip& clip);
    // Sends the clip to the frame labelled `label` and stops there; a clip without it keeps its frame.
    static void showFrame(rt::MovieClip& clip, std::string_view label);

    // Any value; true holds the frame. Clips without the field count as not selected.
    rt::Value selected() const { return field("selected"); }
    void setSelected(rt::Value v) { setField("selected", std::move(v)); }

    // Parts that skin buttons may place (null when the symbol has none).
    std::shared_ptr<rt::MovieClip> colorize() const { return part("colorize"); }
    std::shared_ptr<rt::MovieClip> bg() const { return part("bg"); }
    std::shared_ptr<rt::MovieClip> center() const { return part("center"); }

    void symbolBuilt() override { stop(); }

private:
    static void hook(rt::MovieClip& clip, const char* enter, const char* leave);
    static void show(const rt::Event& event, std::string_view label);
    std::shared_ptr<rt::MovieClip> part(std::string_view name) const;
};

}  // namespace zentrik
