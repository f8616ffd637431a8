#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/page/PageProperties.h"
#include "engine/page/PageCore.h"
#include "engine/page/PixelReleasePolicy.h"
#include "runtime/values/Value.h"

namespace rt {
class LoadJob;
}

namespace zentrik {
class SequentialLoader;
}

namespace engine {

class PageRenderer;

// One page of the book: a page region that knows its number, names and loads its files (normal,
// high resolution, vector), shows a background under its picture, hands its items to the
// page-content renderer and carries a dimming box.
//
// The class keeps the registry of the pages made so far, the pages on screen, the current page
// and the two queues through which all page files load one at a time. Pages stay registered
// until dispose(); the decoded pictures of pages far from the current one are let go
// (pixelPolicy) and load again when such a page is asked for.
//
// Make pages with Page::make (the controller does, when getPage asks for a page not made yet).
class Page : public PageCore {
public:
    static constexpr const char* LOADED_N = "LOADED_N";
    static constexpr const char* LOADED_H = "LOADED_H";
    // The normal content's preloader on desktop, the high-res one when param `preloaderHigh` is not
    // set, and the background under every page.
    static constexpr const char* PAGE_BG = "PageBG";
    static constexpr const char* PRELOADER_NORMAL = "PreloaderNormal";
    static constexpr const char* PRELOADER_HIGH = "PreloaderHigh";

    // The page's exception element, read at construction.
    struct Exceptions {
        std::string filename;
        std::string source;
        bool hard = false;
    };

    struct PageSizes {
        std::optional<Size> N;
        std::optional<Size> L;
    };

    // Makes the page, enters it in the registry at its number and starts its normal content.
    static std::shared_ptr<Page> make(PageProperties prop);
    explicit Page(PageProperties prop);
    ~Page() override;

    // --- class-wide
    // Nothing for a negative number; the made page (asked to show its content first); else the
    // page that the controller makes (nothing at or past the book's page count).
    static std::shared_ptr<Page> getPage(int no);
    // Pages by number; numbers not asked for yet are nullptr.
    static const std::vector<std::shared_ptr<Page>>& pages() { return pages_; }
    // The made page of that number as it is (nothing is asked of it), or nullptr.
    static std::shared_ptr<Page> madePage(int no);
    static bool isVisible(const Page& page);
    // The first page on screen under the pointer, else nullptr.
    static std::shared_ptr<Page> getClickedPage();
    // The left-hand page of the spread holding `no`: 0 gives -1, 1 and 2 give 1, -1 gives 0.
    static int oddify(int no);
    static PageSizes getPageSizes() { return {nSize, lSize}; }
    // Drops the cache bitmaps of all cached regions except the listed ones, which show their
    // live layers again and stay cached.
    static void cleanCache(const std::vector<std::shared_ptr<PageCore>>& exceptArray = {});
    // Releases every page and empties the registry; both load queues are emptied and let go.
    static void dispose();
    // Dims every made page and keeps the value in the host's store; nothing for a nullish value.
    static void changeBrightness(const rt::Value& val);
    static std::optional<int> currentPage() { return currentPage_; }
    // The page the controller announced; pages far from it let go of their pictures.
    static void setCurrentPage(std::optional<int> no);

    // The pages on screen (page curl: right-hand page first; slide: the one page).
    static inline std::vector<std::shared_ptr<Page>> displayedPages;
    // Normal and high-resolution page files; made by the first page.
    static inline std::shared_ptr<zentrik::SequentialLoader> pageLoader;
    static inline std::shared_ptr<zentrik::SequentialLoader> highPageLoader;
    static inline PixelReleasePolicy pixelPolicy;

    // --- one page
    void showContent();
    // `fromFile`: a loader handed over by a file load (faded in on desktop); false for a class.
    void normalContentReady(std::shared_ptr<rt::DisplayObject> rawContent, bool fromFile = true);
    // `delay`: seconds before the file loads while the desktop preloader shows (default 1).
    void loadHighRes(std::optional<double> delay = std::nullopt) override;
    void showHighResIfAppropriate();
    // The file of size "N", "L" or "V"; empty for another size, or when a part of the name would
    // leave the book's folder (logged).
    std::string getImagePath(std::string_view size = "N") const;
    bool isHard() const { return exceptions.hard; }
    // Dims this page: the alpha of a black box over it.
    void changeBrightness(double val);
    void retrieveBrightness();
    void createInteractions();
    void showInteractions();
    void zoomIn() override;
    void zoomOut() override;
    // A box of `color` over the normal layer's size, always fully opaque (callers set its alpha).
    std::shared_ptr<rt::Sprite> createFullPageBox(uint32_t color = 0, double alpha = 1) const;
    const PageProperties& getProperties() const { return prop; }
    void clearVariables();
    // Also cancels the page's queued loads.
    void releasePixels() override;
    // After the queues dropped loads: a page none of whose loads still waits or runs shows no
    // preloader (a dropped load reports nothing that would take it off).
    void forgetCancelledLoads();
    // The loaders of the latest normal and high-res file loads (currentLoader is the later one).
    const std::shared_ptr<zentrik::DynamicLoader>& normalLoader() const { return normalLoader_; }
    const std::shared_ptr<zentrik::DynamicLoader>& highLoader() const { return highLoader_; }

    PageProperties prop;
    Exceptions exceptions;
    pugi::xml_node interactions;
    std::shared_ptr<PageRenderer> pageInter;

protected:
    void construct() override;
    void fileLoadStarted(const PageLoadRequest& request, const std::shared_ptr<zentrik::DynamicLoader>& loader) override;

private:
    void checkExceptions();
    void display();
    void setStageResize();
    void updateSize(const rt::Event& event);
    void finished();
    // A picture whose hand-over draws the page's snapshot goes over when the frame has room for it.
    void handOverPaced(std::shared_ptr<rt::DisplayObject> picture);
    // Has a worker make the picture's snapshot and hands the picture over with it; false when the
    // snapshot has to be drawn (the picture is not shown at its own size in an empty layer).
    bool snapshotOnWorker(const std::shared_ptr<rt::DisplayObject>& picture);
    void snapshotMade(std::shared_ptr<rt::BitmapData> snapshot);
    // Forgets the snapshot being made and its picture; true when there was one.
    bool dropSnapshotJob();
    void highResLoaded(const std::shared_ptr<rt::DisplayObject>& rawContent);
    // A high-res request is waiting out its delay, queued or loading.
    bool highResPending() const;
    static bool isWaiting(const std::shared_ptr<zentrik::DynamicLoader>& loader,
                          const std::shared_ptr<zentrik::SequentialLoader>& queue);
    static void makeQueues();
    static void emptyQueue(std::shared_ptr<zentrik::SequentialLoader>& queue);
    std::shared_ptr<Page> self() { return std::static_pointer_cast<Page>(sharedObject()); }

    std::shared_ptr<zentrik::DynamicLoader> normalLoader_;
    std::shared_ptr<zentrik::DynamicLoader> highLoader_;
    // The arrived picture whose snapshot a worker is making, and that job.
    std::shared_ptr<rt::DisplayObject> pendingPicture_;
    std::shared_ptr<rt::LoadJob> snapshotJob_;

    static inline std::vector<std::shared_ptr<Page>> pages_;
    static inline std::optional<int> currentPage_;
};

}  // namespace engine
