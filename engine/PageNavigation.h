#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/events/Event.h"
#include "runtime/values/Value.h"

namespace engine {

class Page;

// What pages, their zooms and the navigation lock ask of whatever shows the pages (the controller,
// engine/control). They sit below it and reach it only through this, as Manager::navigation, so the
// folders that make pages are never included by the pages.
class PageNavigation {
public:
    virtual ~PageNavigation() = default;

    // A new page from the config; nullptr when `no` is not below config `pages`.
    virtual std::shared_ptr<Page> preparePage(int no) = 0;
    // The page when the mouse lies strictly inside it, else nullptr.
    virtual std::shared_ptr<Page> isMouseInsidePage(const std::shared_ptr<Page>& page) const = 0;
    // A text is converted first; an empty or non-numeric one (or NaN) is ignored.
    virtual void gotoPage(const rt::Value& pageNo, bool quick = false) = 0;
    virtual void showPage(int pageNo) = 0;
    // Redraws the engine root at once.
    virtual void refresh() = 0;
    // A listener on the shown transition's event `type` (TransitionEvents); `once` removes it after
    // its first call.
    virtual void listen(std::string type, std::function<void(rt::Event&)> callback, bool once = false) = 0;
    // The transition's own mouse and touch input.
    virtual void enableTransitionMouse() = 0;
    virtual void disableTransitionMouse() = 0;
};

}  // namespace engine
