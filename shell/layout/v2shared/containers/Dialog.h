#pragma once

#include <memory>

#include "runtime/display/Sprite.h"
#include "runtime/events/EventDispatcher.h"

namespace rt {
class Bitmap;
class Stage;
class Tween;
}  // namespace rt

namespace zentrik {
class MobileScrollbar;
}

namespace shell {

class Manager;

// The base of every centred box of the screen: one content clip on the design skin's "Dialog" box in
// the middle of the stage, over a veil that covers the stage. Content larger than the given limits
// is clipped and drag-scrolled. showDialog grows a snapshot of the box from the centre in 0.3 s, then
// puts the box itself on the stage and sends "dialog_shown"; hideDialog takes it away and sends
// "dialog_closed". While it is open (and entering) the reader's own stage taps are off.
//
// Made by create() (a display tree needs its owner's shared pointer; listeners hold it weakly).
// Throws std::runtime_error when the design skin has no "Dialog".
class Dialog : public rt::Sprite {
public:
    static constexpr const char* DIALOG_SHOWN = "dialog_shown";
    static constexpr const char* DIALOG_CLOSED = "dialog_closed";

    // Where a dialog stands.
    enum class State { Built, Entering, Open, Closed };

    struct Options {
        double sidePadding = 0;    // content x, and the space left and right of it
        double topPadding = 0;     // content y
        double bottomPadding = 0;  // space below the content
        double maxHeight = 0;      // non-zero: a taller content is clipped to it
        double maxWidth = 0;       // non-zero: a wider content is clipped to it
        bool noMask = false;       // never clip (drops an earlier clip too)
        bool noScroll = false;     // clip without drag scrolling
        bool closeOnBGClick = false;
        bool noDarkBG = false;     // the veil is transparent (it still catches clicks)
    };

protected:
    // Only create() (of this class or a subclass) makes dialogs.
    struct Made {
        explicit Made() = default;
    };

public:
    static std::shared_ptr<Dialog> create();
    explicit Dialog(Made);
    ~Dialog() override;

    // Puts `content` into a fresh holder and sizes the box to it.
    void setContent(std::shared_ptr<rt::DisplayObject> content, const Options& options);
    double getContentWidth() const;
    double getContentHeight() const;
    // Starts the entrance; call it after setContent, on a dialog that is neither entering nor open.
    void showDialog();
    // The box's offset from the stage centre (negative: above).
    void setMarginTop(double y);
    // Closes an open or entering dialog: input back on, "dialog_closed". Nothing otherwise.
    void hideDialog();
    // True while the dialog itself is on the stage.
    bool shown() const;
    State state() const { return state_; }
    // Re-centres an open dialog and stretches its veil over the stage.
    virtual void updateSize();
    // Takes the inner parts apart; a killed dialog is never shown again.
    void kill();

    std::shared_ptr<rt::DisplayObjectContainer> bg;
    // The holder of the content (and, in subclasses, of more parts); a new one per setContent.
    std::shared_ptr<rt::DisplayObjectContainer> mc;
    std::shared_ptr<rt::DisplayObject> contentMask;

protected:
    // Puts the inner parts into the dialog; create() calls it once the dialog is owned.
    void attach();
    Manager& mg;
    const Options& options() const { return options_; }
    const std::shared_ptr<rt::DisplayObject>& content() const { return content_; }

private:
    // The stage the dialog shows on: its own, else the root's.
    std::shared_ptr<rt::Stage> targetStage() const;
    void putVeil(rt::Stage& stage);
    void removeVeil();
    void startEntrance(rt::Stage& stage);
    void endEntrance();
    void dropSnapshot();

    std::shared_ptr<rt::DisplayObjectContainer> container_;
    std::shared_ptr<rt::DisplayObjectContainer> tweenContainer_;
    std::shared_ptr<rt::Bitmap> snapshot_;
    std::shared_ptr<rt::Tween> entrance_;
    std::shared_ptr<rt::DisplayObject> stageMask_;
    std::weak_ptr<rt::Stage> stage_;
    std::shared_ptr<zentrik::MobileScrollbar> scroller_;
    Options options_;
    std::shared_ptr<rt::DisplayObject> content_;
    double marginTop_ = 0;
    State state_ = State::Built;
};

}  // namespace shell
