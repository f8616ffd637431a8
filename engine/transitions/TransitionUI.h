#pragma once

#include <string>

#include "engine/transitions/TransitionSetup.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/values/Value.h"

namespace engine {

// What every transition offers the controller. Events (TransitionEvents) are dispatched
// synchronously on the transition itself.
class TransitionUI : public rt::EventDispatcher {
public:
    // Animated moves to the next or previous page or spread; nothing at the last or first one.
    virtual void nextPage() = 0;
    virtual void prevPage() = 0;
    // Fits the book into the frame (params `w`, `h`); nothing while either is absent or 0.
    virtual void updateSize() = 0;
    // Lays pageNo out at once and sets Page's displayed pages; with firstRun, then "new_page" for it,
    // without it nothing is dispatched.
    virtual void showPage(int pageNo, bool firstRun = false) = 0;
    // Keeps the set-up, builds inside setup.root and hooks its input; shows no page yet.
    virtual void init(const TransitionSetup& setup) = 0;
    // An animated move to pageNo, brought into the book's range; quick: the shorter form.
    virtual void gotoPage(int pageNo, bool quick = false) = 0;
    // Input on the book ignored from now on (a move under way finishes), or taken again.
    virtual void disableMouseInteraction() = 0;
    virtual void enableMouseInteraction() = 0;
    // Stops its timers, takes its display out of the book container, drops its pages from it and
    // unhooks its input; the object is not used again.
    virtual void end() = 0;

protected:
    // The transition as hooks receive it: an object with `className` and the operations above but
    // init and end (`gotoPage` and `showPage` take a page number, `gotoPage` also `quick`); they do
    // nothing once the transition is gone.
    rt::Value hookObject(const std::string& className);
};

}  // namespace engine
