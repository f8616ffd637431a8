/*
 * Moves a clip between labelled frames as the pointer acts on it, except while its `selected`
 * field is true. The constructor and map() share hook(), whose handlers capture nothing and take
 * the clip from the event. The constructor hooks the roll events, map() the over and out events.
 */
#include "library/Zentrik/UI/SimpleBtn.h"

#include <algorithm>

#include "runtime/input/MouseEvent.h"

namespace zentrik {

SimpleBtn::SimpleBtn(rt::Timeline timeline) : rt::MovieClip(std::move(timeline)) {
    setSelected(false);
    hook(*this, rt::MouseEvent::ROLL_OVER, rt::MouseEvent::ROLL_OUT);
}

std::shared_ptr<SimpleBtn> SimpleBtn::create(rt::Timeline timeline) {
    auto button = rt::MovieClip::create<SimpleBtn>(std::move(timeline));
    button->symbolBuilt();
    return button;
}

void SimpleBtn::defineClass(rt::ClassRegistry& registry) {
    registry.defineBehaviour(kClassName, rt::ClassRegistry::factoryOf<SimpleBtn>());
}

void SimpleBtn::map(rt::MovieClip& clip) { hook(clip, rt::MouseEvent::MOUSE_OVER, rt::MouseEvent::MOUSE_OUT); }

void SimpleBtn::hook(rt::MovieClip& clip, const char* enter, const char* leave) {
    clip.addEventListener(enter, [](rt::Event& e) { show(e, "over"); });
    clip.addEventListener(leave, [](rt::Event& e) { show(e, "out"); });
    clip.addEventListener(rt::MouseEvent::MOUSE_DOWN, [](rt::Event& e) { show(e, "press"); });
    // A release on the clip leaves the pointer over it, so the frame goes back to "over", not
    // "out".
    clip.addEventListener(rt::MouseEvent::MOUSE_UP, [](rt::Event& e) { show(e, "over"); });
}

void SimpleBtn::show(const rt::Event& event, std::string_view label) {
    // The clip the handler sits on, never the child under the pointer.
    auto clip = event.currentTargetAs<rt::MovieClip>();
    // Read at each event, so a change of the field counts from the next pointer event on.
    if (clip && !clip->field("selected").toBoolean()) showFrame(*clip, label);
}

void SimpleBtn::showFrame(rt::MovieClip& clip, std::string_view label) {
    const auto& labels = clip.currentLabels();
    bool known = std::any_of(labels.begin(), labels.end(), [&](const rt::FrameLabel& l) { return l.name == label; });
    if (known) clip.gotoAndStop(label);
}

std::shared_ptr<rt::MovieClip> SimpleBtn::part(std::string_view name) const {
    return std::dynamic_pointer_cast<rt::MovieClip>(getChildByName(name));
}

}  // namespace zentrik
