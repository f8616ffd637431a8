#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "library/Zentrik/UI/SkinClass.h"
#include "library/Zentrik/Utils/ListenerGroup.h"
#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/display/MovieClip.h"

namespace zentrik {

// What both skinned scroll bars share: a bar of four skin parts (`scrubBG`, `scrub`, `btnUp`,
// `btnDown`) beside a content clip seen through a mask, all three children of one parent.
// Along the scrolling axis `o` is the mask's position, `L` its length, `C` the content's length
// and `P` the bottom padding; the content runs from `o` (start) down to getMin() (end).
// Glides are counted in displayed frames (30 steps per second of `duration`).
class ScrollbarBase : public rt::MovieClip {
public:
    static constexpr const char* ONSCROLL = "onScroll";
    static constexpr const char* SHOWN = "onShow";
    static constexpr const char* HIDDEN = "onHide";

    // Elapsed steps, start value, change, total steps (rt::Easing's frame form fits).
    using EasingFunction = std::function<double(double, double, double, double)>;
    struct Easing {
        double duration = 0;  // seconds
        EasingFunction type;
    };

    // Left out: the earlier setting stays (the default at first), except `rtl` and `snap`,
    // which are off unless given, and `center` and `easing`, which are read from the latest
    // options only. `extend` sets both extends over their own options.
    struct Options {
        std::optional<bool> rtl, snap;
        std::optional<double> step, largeStep, distance, topExtend, bottomExtend, extend, bottomPadding;
        std::optional<bool> horizontal;
        std::optional<std::string> position;  // "inner" or "center"
        std::optional<bool> attachOpposite, noMask, mouseScroll, mobile, resetLocation, center;
        std::optional<Easing> easing;
    };

    void activate(std::shared_ptr<rt::DisplayObject> content, std::shared_ptr<rt::DisplayObject> mask,
                  const Options& options = {});
    // Lays out and moves the content towards `target` (none: where it stands), within the range.
    void updateLayout(std::optional<double> target = std::nullopt);
    void hide();
    void show();
    void freezeLoc() { frozen_ = true; }
    void unfreezeLoc() { frozen_ = false; }
    // Whether the content coordinate `position` lies strictly inside the mask along the axis.
    bool isLocationVisible(double position) const;
    // Scrolls so that the content coordinate `position` comes to the mask's start.
    void goTo(double position);

    // The content's position when its end plus the padding meets the mask's end.
    double getMin() const;
    // 0 with the target at the start, 1 at the end; 0 when the range is empty.
    double getRatio() const;
    double contentTarget() const { return contentTarget_; }

    const std::shared_ptr<rt::DisplayObject>& btnUp() const { return btnUp_; }
    const std::shared_ptr<rt::DisplayObject>& btnDown() const { return btnDown_; }
    const std::shared_ptr<rt::DisplayObject>& scrub() const { return scrub_; }
    const std::shared_ptr<rt::DisplayObject>& scrubBG() const { return scrubBG_; }
    bool activated() const { return activated_; }
    // Touch mode: false at a press, true from the first move after it until the next press.
    bool dragged() const { return dragged_; }

    ~ScrollbarBase() override;

protected:
    // How a variant of the bar differs.
    struct Variant {
        bool snaps;            // honours `snap`
        bool attachesOpposite; // honours `attachOpposite`
        bool fitsAtZero;       // the range counts as fitting when getMin() >= 0 rather than >= o
        bool wheelWaitsForStage;  // keeps waiting for the stage; else gives up at the first parent
    };

    explicit ScrollbarBase(Variant variant);
    // Takes the four parts out of one instance; throws "Scrollbar class <class> does not exist".
    void adopt(const SkinClass& skinClass);
    void unhookInput();
    void forget();

private:
    struct Settings {
        double step = 20, largeStep = 60, distance = 0, topExtend = 0, bottomExtend = 0, bottomPadding = 20;
        bool horizontal = false, attachOpposite = false, noMask = false, mouseScroll = true, mobile = false,
             resetLocation = false, rtl = false, snap = false;
        std::string position;
    };

    void applyOptions(const Options& options);
    void hookInput();
    void hookPart(const std::shared_ptr<rt::DisplayObject>& part, std::function<void(ScrollbarBase&)> onPress);
    void waitForStage();
    void placeAcross();
    void layoutParts();
    void checkExtremes();
    void applyContentTarget();
    void updateContent();
    void applySnap();

    void beginPress(double first, double repeat, double delay);
    void scheduleRepeat(double delay);
    void endPress();
    void pressTrack();
    void pressScrub();
    void dragScrub();
    void pressContent();
    void dragContent();
    void onWheel(double delta);

    // Along the axis (y, or x when horizontal) and across it.
    double along(const rt::DisplayObject& o) const { return settings_.horizontal ? o.x() : o.y(); }
    void setAlong(rt::DisplayObject& o, double v) const { settings_.horizontal ? o.setX(v) : o.setY(v); }
    void setAcross(rt::DisplayObject& o, double v) const { settings_.horizontal ? o.setY(v) : o.setX(v); }
    double lengthOf(const rt::DisplayObject& o) const { return settings_.horizontal ? o.width() : o.height(); }
    void setLength(rt::DisplayObject& o, double v) const { settings_.horizontal ? o.setWidth(v) : o.setHeight(v); }
    double pointer() const { return settings_.horizontal ? mouseX() : mouseY(); }
    double origin() const { return along(*mask_); }
    double maskLength() const { return lengthOf(*mask_); }
    // The content's own length, whatever its mask leaves visible.
    double contentLength() const;
    double fitOrigin() const { return variant_.fitsAtZero ? 0 : origin(); }

    std::weak_ptr<ScrollbarBase> weakSelf() { return std::static_pointer_cast<ScrollbarBase>(sharedObject()); }

    Variant variant_;
    std::shared_ptr<rt::DisplayObject> btnUp_, btnDown_, scrub_, scrubBG_;
    std::shared_ptr<rt::DisplayObject> content_, mask_;
    Settings settings_;
    std::optional<Easing> easing_;
    bool center_ = false;

    double contentTarget_ = 0;
    double contentSource_ = 0;
    int time_ = 0;
    std::optional<double> prevMaskSize_;
    bool frozen_ = false;
    bool placedOnce_ = false;
    bool activated_ = false;
    bool dragged_ = false;

    double dragOffset_ = 0;
    double repeatDelta_ = 0;
    TimeOut repeat_;  // the pending repeat of a held button or track

    rt::ListenerId waitingForStage_ = 0;
    rt::ListenerId frameStep_ = 0;
    ListenerGroup partListeners_;
    ListenerGroup contentParentListeners_;
    ListenerGroup pressListeners_;  // on the stage while a press lasts
    ListenerGroup wheel_;
};

}  // namespace zentrik
