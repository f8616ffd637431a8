#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/page/PageLayer.h"
#include "engine/page/PageLoadRequest.h"
#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Sprite.h"

namespace zentrik {
class DynamicLoader;
}

namespace engine {

class PageZoom;

// A rectangle of the book that the engine shows (a whole page, or a window cut out of one): its
// picture in a fixed stack of layers (PageLevel), a cheap cache bitmap for moving pages, a smoothed
// snapshot of a loaded picture, overlay categories, simple filters and an offset of its content.
//
// Make regions with create(): the stack hangs off the region, which needs to be held by a
// shared_ptr for that.
class PageCore : public rt::Sprite {
public:
    struct Size {
        double width = 0;
        double height = 0;
    };

    template <class Region = PageCore, class... Args>
    static std::shared_ptr<Region> create(Args&&... args) {
        auto region = std::make_shared<Region>(std::forward<Args>(args)...);
        static_cast<PageCore&>(*region).construct();
        return region;
    }

    PageCore(double w, double h);
    ~PageCore() override;

    // Loads or makes the picture the request names; returns the preloader shown, or nullptr.
    std::shared_ptr<rt::DisplayObject> loadPageContent(const PageLoadRequest& request = {});
    // Puts a picture into the normal ("N") or high-res ("L") layer; the high-res layer is then
    // stretched to the region, whatever the picture's resolution.
    void setContent(std::shared_ptr<rt::DisplayObject> rawContent, std::string_view size = "N");
    // "N": the normal layer, "L": the high-res layer, "overlay": the overlay layer; else nullptr.
    std::shared_ptr<rt::Sprite> getContent(std::string_view size = "N") const;

    // --- the cache bitmap
    // Draws the whole stack into an opaque bitmap maxHeight pixels high (white where nothing covers).
    void precache(double maxHeight = 400);
    // Shows the cache bitmap in place of the live layers, when cached.
    void rasterize();
    void derasterize(bool clearBitmapData = true);
    bool cached() const;
    void disposeBitmaps();

    // --- smoothing
    void smoothenContent(std::string_view size = "N");
    void unsmoothenContent(std::string_view size = "N");
    void setAlwaysSmooth(bool value);
    void smoothenHighRes();
    void unsmoothenHighRes();

    // --- high resolution
    void hideHighRes();
    void hideHighResPreloader();
    // Undoes a shift and the region's own mask, and sets the high-res layer's visibility.
    void reset();

    // --- overlays, by category
    std::shared_ptr<rt::Sprite> applyOverlayContent(const std::shared_ptr<rt::DisplayObject>& item,
                                                    const std::string& category = "user", int index = 999);
    void removeOverlayContent(const std::shared_ptr<rt::DisplayObject>& item, const std::string& category);
    void removeOverlayCategory(const std::string& category);

    // --- filters and offset
    void blur(double amount);
    void glow(double amount);
    void clearFilters();
    // The part of the picture at (x, y) shows at the region's origin.
    void shift(double x, double y);
    void removeFromDisplay();

    // --- what the zoom asks of a region (a whole page and a page window answer differently)
    // Re-render for the region's display scale; back to normal rendering.
    virtual void zoomIn() {}
    virtual void zoomOut() {}
    // `delay`: seconds before the high-res file loads while the desktop preloader shows.
    virtual void loadHighRes(std::optional<double> /*delay*/ = std::nullopt) {}

    // Lets go of every decoded picture (both layers, the snapshot, the cache bitmap); the region
    // shows what is under its pictures until it loads them again. `state` goes back to Normal.
    virtual void releasePixels();
    // Whether a normal or high-res picture, a snapshot or a cache bitmap holds pixels.
    bool holdsPixels() const;

    // The regions whose cache bitmap holds pixels, in the order they were cached.
    static const std::vector<std::shared_ptr<PageCore>>& cachedPages() { return cachedPages_; }

    // The first normal content size (after its fit to the region) and the first high-res size.
    static inline std::optional<Size> nSize;
    static inline std::optional<Size> lSize;

    double w;
    double h;
    int id = -1;
    std::shared_ptr<rt::Sprite> container;  // the only direct child; holds `content` or the cache bitmap
    std::shared_ptr<rt::Sprite> content;    // the layer stack
    std::shared_ptr<PageLayer> mc;
    std::shared_ptr<PageLayer> mcHigh;
    std::shared_ptr<rt::Sprite> overlayMC;
    std::shared_ptr<rt::Bitmap> flattenedContent;
    std::shared_ptr<rt::Sprite> pageMask;
    std::shared_ptr<rt::Sprite> brightnessMC;
    // The preloaders of the latest normal and high-res load.
    std::shared_ptr<rt::DisplayObject> preloader;
    std::shared_ptr<rt::DisplayObject> highPreloader;
    // Follows the normal picture: none yet, on its way, arrived, or could not be had (the place stays
    // empty until it is asked for again).
    enum class LoadState { Normal, Loading, Loaded, Failed };
    LoadState state = LoadState::Normal;
    bool smooth = false;
    // The loader of the latest file load, normal or high-res.
    std::shared_ptr<zentrik::DynamicLoader> currentLoader;
    std::string pageType = "bitmap";   // or "vector"
    std::string lPageType = "bitmap";  // or "vector"
    std::string remoteFolder;
    // The region's own zoom controller.
    std::shared_ptr<PageZoom> pz;

protected:
    // Called once by create(), when the region is held by a shared_ptr.
    virtual void construct();
    // Puts `child` at position `level` when the stack holds more than `level` children, else on top.
    void addToContent(const std::shared_ptr<rt::DisplayObject>& child, int level = 0);
    void applyPageMask();
    bool viewSuitableForHighRes() const;
    // Starts loading a file for the request; the loader becomes currentLoader.
    void loadFile(const PageLoadRequest& request);
    // Told of every file load as it is queued or started.
    virtual void fileLoadStarted(const PageLoadRequest& /*request*/,
                                 const std::shared_ptr<zentrik::DynamicLoader>& /*loader*/) {}
    // A load request waits out its preloader's delay.
    bool delayedLoadPending() const { return delayTimer_.pending(); }
    void cancelDelayedLoad() { delayTimer_.kill(); }
    // The bitmap an object shows: the object itself, or a loader's content; else nullptr.
    static std::shared_ptr<rt::Bitmap> bitmapOf(const std::shared_ptr<rt::DisplayObject>& object);
    static void disposePixels(const std::shared_ptr<rt::Bitmap>& bitmap);
    static void takeOff(const std::shared_ptr<rt::DisplayObject>& object);
    // Gets rid of the preloader this region shows now.
    void dropPreloader();
    void releaseLayer(PageLayer& layer);
    static void forgetCached(const PageCore& region);
    static bool isIdentity(const rt::Matrix& m) { return m == rt::Matrix(); }
    // The snapshot made ahead, when it stands for a drawing of `layer` as it is now.
    std::shared_ptr<rt::BitmapData> takeReadySnapshot(const PageLayer& layer);

    bool alwaysSmooth_ = false;
    // The normal layer's snapshot made ahead from the picture's pixels; the next smoothing shows it
    // in place of a drawing when the layer still holds that picture alone, unscaled.
    std::shared_ptr<rt::BitmapData> readySnapshot_;
    static inline std::vector<std::shared_ptr<PageCore>> cachedPages_;

private:
    std::shared_ptr<rt::DisplayObject> showPreloader(const PageLoadRequest& request);
    void fitPreloader(rt::DisplayObject& shown) const;
    void showProgress(double loaded, double total);
    std::shared_ptr<PageCore> self() { return std::static_pointer_cast<PageCore>(sharedObject()); }
    std::shared_ptr<PageLayer> layerFor(std::string_view size) const;

    std::shared_ptr<rt::DisplayObject> preloader_;  // the one shown now
    std::map<std::string, std::shared_ptr<rt::Sprite>, std::less<>> overlayCategories_;
    zentrik::TimeOut delayTimer_;
};

}  // namespace engine
