#pragma once

#include <memory>
#include <string>

#include "runtime/display/Sprite.h"
#include "runtime/events/EventDispatcher.h"

namespace zentrik {
class MobileScrollbar;
class Scrollbar;
}  // namespace zentrik

namespace shell {

class Manager;

// The base of the list panels that slide in beside the button bar: a skinned background ("SidePanel"),
// a title drawn as a picture, and a masked content that scrolls (drag scrolling on mobile, the skin's
// "ScrollbarSkin" bar elsewhere). showPanel slides it in over 0.3 s and arms a press anywhere outside
// it to close it; hidePanel slides it out and disarms that. Only the inner container moves: x 0 is
// closed, x = -bg width open. The positions of the content and the title come from "SidePanelPaddings".
//
// Made by create() (or a subclass's); throws std::runtime_error when the skin lacks a class.
class SidePanel : public rt::Sprite {
protected:
    // Only create() (of this class or a subclass) makes panels.
    struct Made {
        explicit Made() = default;
    };

public:
    enum class State { Built, Open, Closing, Closed };

    // Where an open panel stands, for a stage and the bars around it.
    struct Dock {
        double x = 0, y = 0, height = 0;
    };
    struct Surroundings {
        double stageWidth = 0, stageHeight = 0;
        double headerHeight = 0;  // 0 without a header
        double barLeft = 0;       // the button bar's left edge in the panel's parent
        double barThickness = 0;  // its height in portrait
        bool portrait = false;
    };
    // The panel's docking point and background height.
    static Dock dock(const Surroundings& around);

    struct Options {
        bool alignCenter = false;  // centre the content on the background
    };

    static std::shared_ptr<SidePanel> create();
    explicit SidePanel(Made);
    ~SidePanel() override;

    void setContent(const std::string& title, std::shared_ptr<rt::DisplayObject> content, const Options& options);
    void showPanel();
    void hidePanel();
    // True from showPanel until the closing slide has ended.
    bool shown() const { return DisplayObject::stage() != nullptr; }
    State state() const { return state_; }
    virtual void updateSize();
    void kill();

    std::shared_ptr<rt::DisplayObjectContainer> bg;
    std::shared_ptr<rt::DisplayObjectContainer> mc;
    std::shared_ptr<rt::DisplayObject> mcMask;
    std::shared_ptr<rt::DisplayObject> titleMC;
    // The sliding container.
    const std::shared_ptr<rt::DisplayObjectContainer>& container() const { return container_; }

protected:
    // Builds the parts into the panel; create() calls it once the panel is owned.
    void attach();
    Manager& mg;

private:
    Surroundings surroundings() const;
    void makeTitle(const std::string& title);
    void activateScroller();
    void disarm();

    std::shared_ptr<rt::DisplayObjectContainer> container_;
    std::shared_ptr<rt::DisplayObjectContainer> paddingMC_;
    std::shared_ptr<zentrik::MobileScrollbar> dragScroller_;
    std::shared_ptr<zentrik::Scrollbar> scrollbar_;
    // The listeners that showPanel arms: two on the panel, two on the stage (also in the registry).
    rt::ListenerId ownClick_ = 0, ownPress_ = 0, stageClick_ = 0, stagePress_ = 0;
    State state_ = State::Built;
};

}  // namespace shell
