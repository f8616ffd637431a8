/*
 * Loads a region's picture, stacks it in layers and swaps the live layers for cheaper bitmaps on
 * request. A load passes from loadPageContent, perhaps after a timed wait behind a preloader, to
 * loadFile, whose completion handler gives the loader to the request's callback; setContent then
 * puts a picture into its layer. Smoothing replaces the picture inside a layer by a snapshot,
 * while precache and rasterize replace the whole stack by one bitmap. Both swaps keep the live
 * objects so they can be undone, until releasePixels lets go of all of them. Smoothing acts only
 * once state is Loaded, which this code reads but leaves to others to set.
 */
#include "engine/page/PageCore.h"

#include <algorithm>
#include <cmath>

#include "engine/Manager.h"
#include "engine/page/PageLevel.h"
#include "engine/page/PageZoom.h"
#include "engine/page/SnapshotPacer.h"
#include "runtime/values/Value.h"
#include "library/Func.h"
#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "library/Zentrik/Utils/SequentialLoader.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/animation/Tween.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/filters/GlowFilter.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/LoadEvent.h"
#include "runtime/loading/ProgressEvent.h"

namespace engine {

namespace {

// A copy made before its picture arrived shows blank paper until it is drawn again.
constexpr uint32_t kCacheFill = 0xFFFFFFFF;

}  // namespace

std::shared_ptr<rt::Bitmap> PageCore::bitmapOf(const std::shared_ptr<rt::DisplayObject>& object) {
    if (auto bitmap = std::dynamic_pointer_cast<rt::Bitmap>(object)) return bitmap;
    if (auto loader = std::dynamic_pointer_cast<rt::Loader>(object))
        return std::dynamic_pointer_cast<rt::Bitmap>(loader->content());
    return nullptr;
}

// Does nothing for null or for an object without a parent, so callers need not check whether it is
// on display.
void PageCore::takeOff(const std::shared_ptr<rt::DisplayObject>& object) {
    if (!object) return;
    if (auto parent = object->parent()) parent->removeChild(object);
}

// Clearing the bitmap's data makes a second call return early. The Bitmap object itself survives,
// which lets flattenedContent be filled again by the next precache.
void PageCore::disposePixels(const std::shared_ptr<rt::Bitmap>& bitmap) {
    if (!bitmap || !bitmap->bitmapData()) return;
    bitmap->bitmapData()->dispose();
    bitmap->setBitmapData(nullptr);
}

PageCore::PageCore(double w, double h)
    : w(w),
      h(h),
      container(std::make_shared<rt::Sprite>()),
      content(std::make_shared<rt::Sprite>()),
      mc(std::make_shared<PageLayer>()),
      mcHigh(std::make_shared<PageLayer>()),
      overlayMC(std::make_shared<rt::Sprite>()),
      flattenedContent(std::make_shared<rt::Bitmap>()) {
    // The layers go in from bottom to top. Nothing here may use self(), because no shared_ptr
    // holds the region yet; hanging the stack on the region waits for construct().
    addToContent(mc, PageLevel::MC_LEVEL);
    addToContent(mcHigh, PageLevel::MCHIGH_LEVEL);
    addToContent(overlayMC, PageLevel::OVERLAY_LEVEL);
}

PageCore::~PageCore() {
    delayTimer_.kill();
}

void PageCore::construct() {
    container->addChild(content);
    addChild(container);
    pz = std::make_shared<PageZoom>(*this);
}

// The level is a position at the time of the call, not a reserved slot. With three children, level
// 1 inserts at index 1 and moves the later ones up, while level 5 simply appends.
void PageCore::addToContent(const std::shared_ptr<rt::DisplayObject>& child, int level) {
    if (content->numChildren() > level)
        content->addChildAt(child, level);
    else
        content->addChild(child);
}

// The mask is itself a child of the stack it clips. Its rectangle takes w and h as they are now
// and does not follow later changes; the fill only gives it an area.
void PageCore::applyPageMask() {
    pageMask = std::make_shared<rt::Sprite>();
    pageMask->graphics().beginFill(0x00FF00, 1);
    pageMask->graphics().drawRect(0, 0, w, h);
    pageMask->graphics().endFill();
    addToContent(pageMask, PageLevel::PAGEMASK_LEVEL);
    content->setMask(pageMask);
}

// --- loading

std::shared_ptr<rt::DisplayObject> PageCore::loadPageContent(const PageLoadRequest& request) {
    // May run twice for one request: the first pass shows the preloader and sets the timer, the
    // second does the loading. Without a preloader, or when none could be made, the delay is
    // ignored and loading starts at once.
    Manager& mg = Manager::getInstance();
    std::shared_ptr<rt::DisplayObject> shown;
    const bool wantsPreloader = request.preloaderInstance || !request.preloaderClass.empty();
    if (wantsPreloader && !mg.options.get("noPagePreloader").toBoolean()) {
        shown = showPreloader(request);
        if (shown && request.preloaderDelay > 0) {
            // The same instance shows on when the request runs again.
            PageLoadRequest later = request;
            // A zero delay makes the second pass fall through to the load instead of setting the
            // timer again.
            later.preloaderDelay = 0;
            later.preloaderInstance = shown;
            // The timer holds the region weakly, so a waiting load does not keep a dropped region
            // alive.
            std::weak_ptr<PageCore> weak = self();
            // There is one timer per region, so a new delayed request replaces one still waiting.
            // The delay is in seconds and TimeOut takes milliseconds: 1 becomes 1000.
            delayTimer_.kill();
            delayTimer_ = zentrik::TimeOut(request.preloaderDelay * 1000, [weak, later] {
                if (auto region = weak.lock()) region->loadPageContent(later);
            });
            return shown;
        }
    }
    if (request.source == PageLoadRequest::Source::Class) {
        auto instance = mg.newInstance(request.url);
        if (!instance) mg.log("Page " + std::to_string(id) + ": no library class \"" + request.url + "\" for its picture");
        // A class instance is ready at once, so the callback runs before this method returns, with
        // false for "not from a file". The preloader is then dropped even when the class was not
        // found, so the returned object may already be off the display.
        if (instance && request.callback) request.callback(instance, false);
        dropPreloader();
    } else if (request.source == PageLoadRequest::Source::File) {
        loadFile(request);
    } else {
        dropPreloader();
    }
    return shown;
}

std::shared_ptr<rt::DisplayObject> PageCore::showPreloader(const PageLoadRequest& request) {
    // The old preloader leaves first, so the region shows one at a time.
    takeOff(preloader_);
    auto shown = request.preloaderInstance ? request.preloaderInstance
                                           : Manager::getInstance().newInstance(request.preloaderClass);
    if (!shown) return nullptr;
    // A reused instance may still carry the zero alpha of an earlier fade or an earlier fit's
    // scale. The scale has to be 1 before fitPreloader measures it.
    shown->setAlpha(1);
    shown->setScaleX(1);
    shown->setScaleY(1);
    preloader_ = shown;
    addToContent(shown, request.preloaderLevel.value_or(0));
    // Fitting comes after the preloader joins the stack, since its stage and its scale relative to
    // the stage depend on its parents.
    fitPreloader(*shown);
    if (request.preloaderCentered) {
        shown->setX(w / 2);
        shown->setY(h / 2);
    }
    return shown;
}

void PageCore::fitPreloader(rt::DisplayObject& shown) const {
    // Its own size on screen, whatever the page's scale.
    if (auto stage = shown.stage()) {
        const auto sx = lib::Func::relScale(shown, stage.get(), "x");
        const auto sy = lib::Func::relScale(shown, stage.get(), "y");
        // Dividing by the measured scale cancels it: a preloader displayed at 0.5 gets scale 2. A
        // missing or zero scale is skipped, which avoids a division by zero.
        if (sx && *sx != 0) shown.setScaleX(1 / *sx);
        if (sy && *sy != 0) shown.setScaleY(1 / *sy);
    }
    // Caps the preloader at 85% of the region: with w 400 and region scale 1 the limit is 340.
    // Copying one scale to the other keeps its proportions, and the height check then works on the
    // already narrowed size.
    if (shown.width() > 0.85 * w * scaleX()) {
        shown.setWidth(0.85 * w * scaleX());
        shown.setScaleY(shown.scaleX());
    }
    if (shown.height() > 0.85 * h * scaleY()) {
        shown.setHeight(0.85 * h * scaleY());
        shown.setScaleX(shown.scaleY());
    }
}

void PageCore::loadFile(const PageLoadRequest& request) {
    Manager& mg = Manager::getInstance();
    auto loader = std::make_shared<zentrik::DynamicLoader>();
    // The state follows the normal picture: a later high-res load leaves an arrived one "loaded".
    if (state != LoadState::Loaded) state = LoadState::Loading;
    loader->setField("id", id);
    currentLoader = loader;

    // The handlers hold the region and loader weakly, so a listener never prolongs the life of
    // either; one that fires after the region is gone does nothing.
    std::weak_ptr<PageCore> weak = self();
    std::weak_ptr<zentrik::DynamicLoader> weakLoader = loader;
    auto& info = *loader->contentLoaderInfo();
    info.on<rt::ProgressEvent>(rt::ProgressEvent::PROGRESS, [weak](rt::ProgressEvent& e) {
        if (auto region = weak.lock()) region->showProgress(double(e.bytesLoaded()), double(e.bytesTotal()));
    });
    info.addEventListener(rt::Event::COMPLETE, [weak, weakLoader, callback = request.callback](rt::Event&) {
        auto region = weak.lock();
        auto arrived = weakLoader.lock();
        if (!region || !arrived) return;
        // The preloader goes before the callback runs, so the callback can change the stack
        // without it. The callback receives the loader itself, not its content.
        region->dropPreloader();
        if (callback) callback(arrived, true);
    });
    info.on<rt::IOErrorEvent>(rt::IOErrorEvent::IO_ERROR, [weak, url = request.url](rt::IOErrorEvent& e) {
        auto region = weak.lock();
        if (!region) return;
        region->dropPreloader();
        // A cancelled load drops the preloader but leaves state as it was; only a real failure is
        // logged and can turn Loading into Failed.
        if (e.text() == zentrik::SequentialLoader::CLOSED) return;  // cancelled by the engine, not failed
        Manager::getInstance().log("ERROR: Page " + std::to_string(region->id) + ": page file " + url +
                                   " failed: " + e.text());
        // A high-resolution file that fails leaves an arrived normal picture as it is.
        if (region->state == LoadState::Loading) region->state = LoadState::Failed;
    });
    info.addEventListener(rt::LoadEvent::UNLOAD, [weak](rt::Event&) {
        if (auto region = weak.lock()) takeOff(region->preloader_);
    });

    // Subclasses hear of the loader before it is queued or started, so they can record it before
    // any of its events arrive.
    fileLoadStarted(request, loader);
    rt::URLRequest url(request.url);
    // With a queue the loader waits its turn there; without one it starts immediately in the
    // application's domain.
    if (request.pageLoader)
        request.pageLoader->push(loader, url);
    else
        loader->startLoad(url, rt::LoaderContext{mg.cxDomain});
}

void PageCore::showProgress(double loaded, double total) {
    auto shown = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(preloader_);
    // A total of zero or less means the size is unknown, and dividing by it would give no usable
    // frame. Otherwise the percentage picks the frame: 25 of 200 bytes is 12.5, so frame 13.
    if (!shown || total <= 0) return;
    if (auto anim = std::dynamic_pointer_cast<rt::MovieClip>(shown->getChildByName("anim")))
        anim->gotoAndStop(int(rt::roundHalfUp(100 * loaded / total)));
}

void PageCore::dropPreloader() {
    takeOff(preloader_);
    preloader_ = nullptr;
}

std::shared_ptr<PageLayer> PageCore::layerFor(std::string_view size) const {
    if (size == "N") return mc;
    if (size == "L") return mcHigh;
    return nullptr;
}

void PageCore::setContent(std::shared_ptr<rt::DisplayObject> rawContent, std::string_view size) {
    auto layer = layerFor(size);
    if (!layer || !rawContent) return;
    layer->rawContent = rawContent;
    layer->addChild(rawContent);
    if (layer == mcHigh) {
        // The size is set after the picture is added because it works by scaling what the layer
        // holds. A 1200-wide picture alone in a 600-wide region gives the layer a scale of 0.5.
        mcHigh->setWidth(w);
        mcHigh->setHeight(h);
    }
}

std::shared_ptr<rt::Sprite> PageCore::getContent(std::string_view size) const {
    if (size == "overlay") return overlayMC;
    return layerFor(size);
}

// --- the cache bitmap

void PageCore::precache(double maxHeight) {
    try {
        // For a region 600 by 800 and maxHeight 400 the factor is 0.5: the bitmap is 300 by 400
        // and is stretched back to 600 by 800 below.
        const double factor = maxHeight / h;
        // A page without a size gives no finite factor: the bitmap refuses the 0 it becomes.
        auto pixels = std::make_shared<rt::BitmapData>(rt::toIntSafe(w * factor), rt::toIntSafe(maxHeight), false,
                                                       kCacheFill);
        // Draws content rather than container, so the result is the live stack even while the
        // cache bitmap is on show. The old cache is disposed only after this succeeds, so a failed
        // drawing leaves it usable.
        pixels->draw(*content, rt::Matrix(factor, 0, 0, factor, 0, 0));
        disposePixels(flattenedContent);
        flattenedContent->setBitmapData(pixels);
        flattenedContent->setSmoothing(false);
        flattenedContent->setWidth(w);
        flattenedContent->setHeight(h);
    } catch (const std::exception&) {
        return;  // content that cannot be drawn stays uncached
    }
    auto me = self();
    // A region is listed once and keeps its place when cached again. The list owns it through a
    // shared_ptr, so a cached region stays alive until forgetCached removes it.
    if (std::find(cachedPages_.begin(), cachedPages_.end(), me) == cachedPages_.end()) cachedPages_.push_back(me);
}

void PageCore::rasterize() {
    // Without cached pixels the live layers stay, as swapping would leave the region empty.
    if (!cached()) return;
    takeOff(content);
    container->addChild(flattenedContent);
}

void PageCore::derasterize(bool clearBitmapData) {
    try {
        // The live stack returns before the bitmap loses its pixels. Calling this when the stack
        // is already live is harmless to the display, and cachedPages_ is not changed here.
        container->addChild(content);
        if (clearBitmapData) disposeBitmaps();
        takeOff(flattenedContent);
    } catch (const std::exception&) {
    }
}

bool PageCore::cached() const {
    const auto& pixels = flattenedContent->bitmapData();
    // The disposed check matters because the pixel data can be disposed through another holder
    // while the bitmap still points to it.
    return pixels && !pixels->disposed();
}

void PageCore::disposeBitmaps() {
    disposePixels(flattenedContent);
}

void PageCore::forgetCached(const PageCore& region) {
    // Compares addresses, so no shared_ptr is needed for the search. The caller must hold its own
    // one, as the list's entry could be the last owner.
    std::erase_if(cachedPages_, [&](const auto& cachedRegion) { return cachedRegion.get() == &region; });
}

// --- smoothing

void PageCore::smoothenContent(std::string_view size) {
    if (pageType == "vector") return;
    // The wish is recorded even when the picture has not arrived and nothing more can be done yet.
    smooth = true;
    auto layer = layerFor(size);
    if (state != LoadState::Loaded || !layer) return;
    if (layer->smoothContent && layer->smoothContent->parent() == layer) return;
    if (!layer->smoothContent) {
        // Drawn at the region's resolution; the bitmap undoes the layer's own scale. Drawn over opaque
        // white, every pixel stays opaque: without an alpha channel the renderer knows the snapshot
        // hides what lies under it (the page's background, the pages beneath) and copies it plainly.
        const double sx = layer->scaleX(), sy = layer->scaleY();
        // The snapshot's bitmap is scaled by 1/sx and 1/sy below, which a zero scale would make
        // infinite.
        if (sx == 0 || sy == 0) return;
        std::shared_ptr<rt::BitmapData> pixels = takeReadySnapshot(*layer);
        if (!pixels) {
            try {
                pixels = std::make_shared<rt::BitmapData>(rt::toIntSafe(w), rt::toIntSafe(h), false, 0xFFFFFFFF);
            } catch (const std::exception&) {
                return;
            }
            // Drawing leaves out the layer's own scale, so the matrix applies it. With a layer
            // scale of 0.5 and w 600, a 1200-wide picture is drawn 600 wide; the bitmap then gets
            // scale 2, which the layer halves again to 600.
            pixels->draw(*layer, rt::Matrix(sx, 0, 0, sy, 0, 0));
            // Only real drawings are reported to the pacer; a snapshot made ahead skips this.
            SnapshotPacer::snapshotDrawn();
        }
        layer->smoothContent = std::make_shared<rt::Bitmap>(pixels, rt::PixelSnapping::Auto, true);
        layer->smoothContent->setScaleX(1 / sx);
        layer->smoothContent->setScaleY(1 / sy);
    }
    layer->addChild(layer->smoothContent);
    // The picture leaves the display but stays in rawContent, which is how unsmoothenContent can
    // bring it back.
    if (layer->rawContent && layer->rawContent->parent() == layer) layer->removeChild(layer->rawContent);
}

std::shared_ptr<rt::BitmapData> PageCore::takeReadySnapshot(const PageLayer& layer) {
    // The slot is emptied whether or not the snapshot fits, so a refused one cannot turn up later
    // over a different picture.
    auto ready = std::exchange(readySnapshot_, nullptr);
    // The order of the tests matters: the child count comes before getChildAt(0), and the match
    // with that child proves rawContent is not null before its matrix is read. The size test
    // rejects a snapshot made for other dimensions.
    if (!ready || &layer != mc.get() || layer.numChildren() != 1 || layer.getChildAt(0) != layer.rawContent ||
        !isIdentity(layer.matrix()) || !isIdentity(layer.rawContent->matrix()) || ready->width() != rt::toIntSafe(w) ||
        ready->height() != rt::toIntSafe(h))
        return nullptr;
    return ready;
}

void PageCore::unsmoothenContent(std::string_view size) {
    // While alwaysSmooth_ is set, the request is ignored entirely and smooth keeps its value.
    if (pageType == "vector" || alwaysSmooth_) return;
    smooth = false;
    auto layer = layerFor(size);
    if (state != LoadState::Loaded || !layer || !layer->smoothContent || layer->smoothContent->parent() != layer) return;
    auto snapshot = layer->smoothContent;
    // The snapshot is thrown away rather than hidden, so the next smoothing has to obtain a new
    // one.
    layer->smoothContent = nullptr;
    disposePixels(snapshot);
    if (layer->rawContent) layer->addChild(layer->rawContent);
    layer->removeChild(snapshot);
}

void PageCore::setAlwaysSmooth(bool value) {
    // Switching this off does not remove a snapshot on show; it only lets a later
    // unsmoothenContent do so.
    alwaysSmooth_ = value;
    if (value) smoothenContent();
}

void PageCore::smoothenHighRes() {
    // The high-res picture is smoothed by the bitmap's own flag, with no snapshot; nothing happens
    // when the layer holds no bitmap.
    if (auto bitmap = bitmapOf(mcHigh->rawContent)) bitmap->setSmoothing(true);
}

void PageCore::unsmoothenHighRes() {
    if (auto bitmap = bitmapOf(mcHigh->rawContent)) bitmap->setSmoothing(false);
}

// --- high resolution

bool PageCore::viewSuitableForHighRes() const {
    // On desktop the answer is always no, so hideHighRes and reset hide the layer there at any
    // zoom. On mobile the scale relative to the stage must exceed 1.5; exactly 1.5 is not enough.
    if (!Manager::getInstance().isMobile()) return false;
    auto stage = this->stage();
    if (!stage) return false;
    const auto scale = lib::Func::relScale(*this, stage.get(), "x");
    return scale && *scale > 1.5;
}

void PageCore::hideHighRes() {
    if (!viewSuitableForHighRes()) mcHigh->setVisible(false);
}

void PageCore::hideHighResPreloader() {
    if (!highPreloader || !highPreloader->parent()) return;
    if (Manager::getInstance().isMobile()) {
        // On mobile the preloader turns transparent at once but keeps its place in the stack;
        // elsewhere it fades for 0.3 seconds and is then taken off.
        highPreloader->setAlpha(0);
        return;
    }
    std::weak_ptr<rt::DisplayObject> fading = highPreloader;
    rt::Tween::to(highPreloader, 0.3, {.values = {{"alpha", 0}}, .onComplete = [fading] { takeOff(fading.lock()); }});
}

void PageCore::reset() {
    container->setX(0);
    container->setY(0);
    setMask(nullptr);
    if (!viewSuitableForHighRes())
        mcHigh->setVisible(false);
    else if (mcHigh->rawContent)
        mcHigh->setVisible(true);
}

// --- overlays

std::shared_ptr<rt::Sprite> PageCore::applyOverlayContent(const std::shared_ptr<rt::DisplayObject>& item,
                                                          const std::string& category, int index) {
    auto& holder = overlayCategories_[category];
    if (!holder) {
        holder = std::make_shared<rt::Sprite>();
        // The index counts only when the category's holder is first made; later calls reuse the
        // holder where it is. An index above the current child count, such as the default 999 with
        // few categories, puts it on top.
        if (index >= 0 && overlayMC->numChildren() >= index)
            overlayMC->addChildAt(holder, index);
        else
            overlayMC->addChild(holder);
    }
    if (item) holder->addChild(item);
    return holder;
}

void PageCore::removeOverlayContent(const std::shared_ptr<rt::DisplayObject>& item, const std::string& category) {
    auto found = overlayCategories_.find(category);
    // Only a direct child of this category's own holder is removed. The holder stays, even when
    // empty, and so keeps the category's place.
    if (found == overlayCategories_.end() || !item || item->parent() != found->second) return;
    found->second->removeChild(item);
}

void PageCore::removeOverlayCategory(const std::string& category) {
    auto found = overlayCategories_.find(category);
    if (found == overlayCategories_.end() || found->second->parent() != overlayMC) return;
    overlayMC->removeChild(found->second);
    // Forgetting the holder means the next applyOverlayContent for this category builds a new one,
    // placed by that call's index.
    overlayCategories_.erase(found);
}

// --- filters and offset

void PageCore::blur(double amount) {
    if (amount <= 0) {
        mc->setFilters({});
        return;
    }
    auto filter = std::make_shared<rt::BlurFilter>();
    // Blur goes on the normal layer alone, leaving overlays and the high-res layer sharp. Glow
    // goes on the whole region, so neither setting overwrites the other.
    filter->blurX = filter->blurY = amount;
    filter->quality = 1;
    mc->setFilters({filter});
}

void PageCore::glow(double amount) {
    if (amount <= 0) {
        setFilters({});
        return;
    }
    auto filter = std::make_shared<rt::GlowFilter>();
    filter->color = 0x000000;
    filter->alpha = 0.4;
    filter->blurX = filter->blurY = amount;
    // Strength grows with size: an amount of 15 gives 0.5 and 30 gives 1.
    filter->strength = amount / 30;
    filter->quality = 1;
    setFilters({filter});
}

void PageCore::clearFilters() {
    setFilters({});
    mc->setFilters({});
}

void PageCore::shift(double x, double y) {
    // The container moves opposite to the wanted point: shift(100, 50) puts it at (-100, -50). The
    // offset is absolute, so repeated calls do not add up.
    container->setX(-x);
    container->setY(-y);
}

void PageCore::removeFromDisplay() {
    // The temporary shared_ptr keeps the region alive through the removal, even if the parent was
    // its last owner.
    takeOff(sharedObject());
}

// --- pixels

void PageCore::releaseLayer(PageLayer& layer) {
    disposePixels(layer.smoothContent);
    layer.smoothContent = nullptr;
    if (auto raw = layer.rawContent) {
        layer.rawContent = nullptr;
        // The bitmap is found through the loader's content, so its pixels have to be disposed
        // before unloadContent takes that content away.
        disposePixels(bitmapOf(raw));
        if (auto loader = std::dynamic_pointer_cast<zentrik::DynamicLoader>(raw)) loader->unloadContent();
    }
    layer.removeChildren();
}

void PageCore::releasePixels() {
    releaseLayer(*mc);
    releaseLayer(*mcHigh);
    // Puts the live stack back as well as freeing the cache, so a region released while rasterized
    // is ready to show its next picture.
    derasterize(true);
    forgetCached(*this);
    // Normal marks the picture as not yet asked for. The delay timer and loads under way are not
    // stopped here.
    state = LoadState::Normal;
}

bool PageCore::holdsPixels() const {
    return mc->rawContent || mcHigh->rawContent || mc->smoothContent || mcHigh->smoothContent || cached();
}

}  // namespace engine
