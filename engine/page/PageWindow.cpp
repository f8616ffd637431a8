/*
 * Draws a rectangle of a page into a bitmap and redraws it when the zoom needs another scale.
 * make() converts and trims the rectangle through adjusted() before a window is created, and
 * construct() places the window and makes the first fill. zoomIn() has the page render at the
 * window's scale, then fills again from it; zoomOut() gives up the pixels. The page is held
 * weakly, so each use has to lock it first and cope with its absence.
 */
#include "engine/page/PageWindow.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/geometry/Matrix.h"

namespace engine {

// On a page of 600 x 800, {-50, 700, 200, 200} becomes {0, 700, 200, 100}: the left overhang
// shifts the rectangle with its width kept, the bottom one is cut.
std::optional<rt::Rectangle> PageWindow::adjusted(rt::Rectangle r, double pageWidth, double pageHeight) {
    // Negative sizes are turned round before the clamping, which assumes x and y are the top left
    // corner: x 100 with width -40 becomes x 60 with width 40.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    r.x = std::max(r.x, 0.0);
    r.y = std::max(r.y, 0.0);
    if (r.x >= pageWidth || r.y >= pageHeight) return std::nullopt;
    r.width = std::min(r.width, pageWidth - r.x);
    r.height = std::min(r.height, pageHeight - r.y);
    if (r.isEmpty()) return std::nullopt;
    return r;
}

std::shared_ptr<PageWindow> PageWindow::make(int pageNo, rt::Rectangle window, bool wrtoStage) {
    auto page = Page::getPage(pageNo);
    if (!page) throw std::invalid_argument("no page " + std::to_string(pageNo));
    if (wrtoStage) {
        // Both corners, so that a rectangle drawn backwards keeps its extent.
        const rt::Point a = page->globalToLocal({window.x, window.y});
        const rt::Point b = page->globalToLocal({window.right(), window.bottom()});
        window = {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    const auto fitted = adjusted(window, page->w, page->h);
    if (!fitted)
        throw std::invalid_argument("the window " + std::to_string(window.x) + ", " + std::to_string(window.y) + ", " +
                                    std::to_string(window.width) + " x " + std::to_string(window.height) +
                                    " leaves nothing of page " + std::to_string(pageNo));
    return PageCore::create<PageWindow>(std::move(page), *fitted);
}

PageWindow::PageWindow(std::shared_ptr<Page> page, rt::Rectangle window)
    : PageCore(window.width, window.height), page_(page), window_(window) {
    id = page->id;
}

void PageWindow::construct() {
    PageCore::construct();
    setX(window_.x);
    setY(window_.y);
    setAlwaysSmooth(Manager::getInstance().param("alwaysSmooth").toBoolean());
    applyPageMask();
    fill();
}

// Content that is not a bitmap is left alone. The pixels may already have been disposed of by
// zoomOut(), which keeps rawContent set.
void PageWindow::releaseFill() {
    auto old = std::dynamic_pointer_cast<rt::Bitmap>(mc->rawContent);
    if (!old) return;
    disposePixels(old);
    takeOff(old);
    mc->rawContent = nullptr;
}

// The old bitmap goes before the new one is made, so a failure, or a page that has gone, leaves
// the window empty. Exceptions are logged and do not reach the caller.
void PageWindow::fill(std::optional<double> scale) {
    try {
        releaseFill();
        double s = scale.value_or(1);
        // A bitmap past the cap costs more than any screen shows: the scale is lowered to fit.
        s = std::min({s, kMaxFillPixels / w, kMaxFillPixels / h});
        // A window 1024 wide and 768 high asked for scale 5 is lowered to 4 and gets a bitmap of
        // 4096 x 3072.
        auto data = std::make_shared<rt::BitmapData>(int(s * w), int(s * h), false, 0xFFFFFFFF);
        rt::Matrix m;
        m.scale(s, s);
        // The shift comes after the scaling, so it is in bitmap pixels: at scale 2 with the window
        // at x 100, page x 150 lands at 300 - 200 = 100.
        m.translate(-window_.x * s, -window_.y * s);
        auto page = page_.lock();
        if (!page) return;
        data->draw(*page, m, {}, std::nullopt, true);
        auto bitmap = std::make_shared<rt::Bitmap>(data);
        // The bitmap is stretched back to page units, so the window keeps its size whatever scale
        // it was drawn at.
        bitmap->setWidth(w);
        bitmap->setHeight(h);
        bitmap->setSmoothing(smooth);
        mc->rawContent = bitmap;
        mc->addChild(bitmap);
    } catch (const std::exception& e) {
        Manager::getInstance().log(std::string("PageWindow fill err: ") + e.what());
    }
}

void PageWindow::zoomIn() {
    auto page = page_.lock();
    if (!page) return;
    const double s = scaleX();
    const double ownX = page->scaleX(), ownY = page->scaleY();
    // The page borrows the window's scale for one render and gets its own back before the fill.
    // The fill must stay between the two zoomIn() calls, because the second one renders the page
    // for its own scale again.
    page->setScaleX(s);
    page->setScaleY(s);
    page->zoomIn();
    page->setScaleX(ownX);
    page->setScaleY(ownY);
    fill(s);
    page->zoomIn();
}

void PageWindow::zoomOut() {
    if (auto bitmap = std::dynamic_pointer_cast<rt::Bitmap>(mc->rawContent)) disposePixels(bitmap);
    if (auto page = page_.lock()) page->zoomOut();
}

void PageWindow::initializeScaling() {
    if (auto page = page_.lock())
        page->applyOverlayContent(std::static_pointer_cast<rt::DisplayObject>(sharedObject()), "window");
}

}  // namespace engine
