#pragma once

#include <memory>
#include <optional>

#include "engine/page/PageCore.h"
#include "runtime/geometry/Rectangle.h"

namespace rt {
class DisplayObject;
}

namespace engine {

class Page;

// A rectangle of one page drawn into a bitmap, which the page zoom enlarges into the host container
// as it enlarges a whole page. Its `id` is its page's number, so that the engine treats it as that
// page; it lies at the rectangle's origin on the page. Made for one zoom request and used once.
class PageWindow : public PageCore {
public:
    // The widest and tallest bitmap a fill makes; a larger scale is lowered to fit.
    static constexpr int kMaxFillPixels = 4096;

    // A window over `window` of page `pageNo` (in stage coordinates when `wrtoStage`). Throws
    // std::invalid_argument when no page of that number can be made, or when nothing of the
    // rectangle is left on the page.
    static std::shared_ptr<PageWindow> make(int pageNo, rt::Rectangle window, bool wrtoStage);
    PageWindow(std::shared_ptr<Page> page, rt::Rectangle window);

    // The rectangle as a window takes it, in page pixels: a negative size counts from the other
    // corner, a rectangle sticking out on the left or top moves onto the page and one sticking out
    // on the right or bottom is cut at the edge. None when nothing of it lies on the page.
    static std::optional<rt::Rectangle> adjusted(rt::Rectangle window, double pageWidth, double pageHeight);

    // Redraws the region with `scale` bitmap pixels per page pixel (none: 1).
    void fill(std::optional<double> scale = std::nullopt);
    // Redraws for the window's current scale, the page's renderer re-rendering at that scale first.
    void zoomIn() override;
    // Releases the region bitmap's pixels; the page renders normally again.
    void zoomOut() override;
    // A window has no high-resolution picture of its own: the fill shows the page's.
    void loadHighRes(std::optional<double> /*delay*/ = std::nullopt) override {}
    // Puts the window over its page (overlay group "window"), where the zoom starts from.
    void initializeScaling();

    // The page the window shows; nullptr once the page has gone.
    std::shared_ptr<Page> page() const { return page_.lock(); }
    const rt::Rectangle& window() const { return window_; }

protected:
    void construct() override;

private:
    void releaseFill();

    // Weak: the page holds its items, an item holds its window, and the registry keeps the page.
    std::weak_ptr<Page> page_;
    rt::Rectangle window_;
};

}  // namespace engine
