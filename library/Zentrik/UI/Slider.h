#pragma once

#include <memory>
#include <optional>
#include <string>

#include "library/Zentrik/UI/SkinClass.h"
#include "library/Zentrik/Utils/ListenerGroup.h"
#include "runtime/display/MovieClip.h"

namespace rt {
class TextField;
}

namespace zentrik {

// A horizontal drag slider built from a skin symbol's parts (`bg` track, `bgDone` filled part,
// `head`, `headMask`, `caption` holding `captionTxt`). It maps the head's place on the track to a
// whole-number value from `min` to `max`, left to right or right to left, and tells its owner
// about drags with plain events; the owner reads `value`.
class Slider : public rt::MovieClip {
public:
    static constexpr const char* STARTDRAG = "startDrag";
    static constexpr const char* CHANGED = "changed";
    static constexpr const char* ENDDRAG = "endDrag";

    // What activate takes (all of it) and restart replaces (only what is given). Left out
    // means unset: 0, false or empty. `width` is the track width when neither `fixed` nor `fit`
    // applies.
    struct Options {
        std::optional<double> min, max, ticks, width, fit;
        std::optional<bool> snap, rtl, fixed, mobile;
        std::optional<std::string> captionStr;
    };

    // Adopts the skin's parts; throws std::runtime_error "Slider class <class> does not exist"
    // when the class cannot be made or lacks `bg` or `head`.
    static std::shared_ptr<Slider> create(const SkinClass& skinClass);

    void activate(const Options& options);
    void restart(const Options& fields);

    double value() const { return value_; }
    // Rounded (halves upwards), then held at most at `max` and at least at `min`; lays out and
    // updates the caption. Sends no event.
    void setValue(double v);
    int dirSign() const { return settings_.rtl ? -1 : 1; }
    void updateLayout();

    bool dragging() const { return dragging_; }
    bool activated() const { return activated_; }

private:
    struct Key {
        explicit Key() = default;
    };

public:
    explicit Slider(Key) {}

private:
    struct Settings {
        double min = 0, max = 0, ticks = 0, w = 0, fit = 0;
        bool snap = false, rtl = false, fixed = false, mobile = false;
        std::string captionStr;
    };

    void adopt(const SkinClass& skinClass);
    void apply(const Options& o);
    void hookInput();
    void updateCaption();
    double trackWidth() const;
    void startDrag();
    void dragStep();
    void endDrag();
    void showHeadFrame(const char* label);

    std::shared_ptr<rt::DisplayObject> bg_, bgDone_, head_, headMask_, caption_;
    std::shared_ptr<rt::TextField> captionTxt_;
    Settings settings_;
    double value_ = 0;
    bool dragging_ = false;
    bool activated_ = false;
    ListenerGroup stageListeners_;
};

}  // namespace zentrik
