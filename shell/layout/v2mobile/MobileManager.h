#pragma once

#include <memory>

#include "runtime/events/EventDispatcher.h"
#include "runtime/geometry/Point.h"

namespace rt {
class DisplayObject;
}

namespace shell {

class Manager;

// The reader's touch handling over the book: a horizontal swipe of at least 0.5 px per ms, pressed
// on the engine container and released anywhere, turns the page (the other way in a right-to-left
// book), and the screen's orientation picks the page transition. Dialogs and page moves switch its
// stage listeners off and on again; the switches nest, so the listeners come back only when every
// disable has been matched by an enable.
class MobileManager {
public:
    enum class Orientation { None, Landscape, Portrait };
    // What the button bar takes from the screen's edges.
    struct Insets {
        double right = 0, bottom = 0, top = 0;
    };
    static constexpr double kSwipeSpeed = 0.5;  // px per ms

    enum class Swipe { None, Next, Previous };
    // What a horizontal move of `dx` px in `ms` ms asks for: at least kSwipeSpeed, a leftward swipe
    // brings the next page (the previous one in a right-to-left book).
    static Swipe swipe(double dx, double ms, bool rtl);

    MobileManager();
    ~MobileManager();
    MobileManager(const MobileManager&) = delete;
    MobileManager& operator=(const MobileManager&) = delete;

    // Reads the settings `rtl` and attaches the press on the engine container (in the registry).
    void init(const std::shared_ptr<rt::DisplayObject>& cxContainer);
    // Forgets the orientation and lays out again, which chooses the transition.
    void cxReady();
    // Landscape when the stage is wider than tall and the book's page taller than wide; on a change,
    // once the engine is ready, "PageFlip" in landscape and "PageSlide" in portrait.
    Insets updateSize();
    Orientation currentOrientation = Orientation::None;

    void enableStageMouseInteraction();
    void disableStageMouseInteraction();
    // True while no disable is pending.
    bool stageInteraction() const { return disabled_ == 0; }

private:
    void attachStage();
    void detachStage();
    void pressed(const rt::Point& at);
    void released(const rt::Point& at);
    bool bookIsPortrait() const;

    Manager& mg_;
    bool rtl_ = false;
    int disabled_ = 0;
    rt::ListenerId release_ = 0;
    bool pressing_ = false;
    rt::Point pressAt_;
    double pressTime_ = 0;
};

}  // namespace shell
