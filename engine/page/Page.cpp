/*
 * Builds a book page as a stack of layers and brings its pictures from a file or class onto them.
 * construct() enters the page in pages_ and calls showContent(), which requests the normal picture
 * or, if the view suits it, the large one. A normal file may pass through a worker snapshot or the
 * SnapshotPacer before normalContentReady() places it; finished() then checks again whether the
 * large one is wanted. The load queues and page lists are shared between pages, so makeQueues()
 * must precede any request, and dispose() clears them together.
 */
#include "engine/page/Page.h"

#include <algorithm>
#include <cmath>

#include "engine/Manager.h"
#include "engine/PageNavigation.h"
#include "engine/content/ContentRenderer.h"
#include "engine/content/PageRenderer.h"
#include "engine/page/PageFileName.h"
#include "engine/page/PageLevel.h"
#include "engine/page/SharpenedSnapshot.h"
#include "engine/page/SnapshotPacer.h"
#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "library/Zentrik/Utils/SequentialLoader.h"
#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/animation/Tween.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/LoadJob.h"

namespace engine {

namespace {

constexpr double kSharpenAmount = 0.04;

// A light 3 x 3 sharpen: the centre gains what its eight neighbours lose.
std::shared_ptr<rt::ConvolutionFilter> sharpen(double amount) {
    auto filter = std::make_shared<rt::ConvolutionFilter>();
    filter->matrixX = filter->matrixY = 3;
    filter->matrix.assign(9, -amount);
    // With 0.04 the centre weighs 1.32 and the eight neighbours -0.32 together. The sum stays 1,
    // so evenly coloured areas keep their brightness.
    filter->matrix[4] = 1 + 8 * amount;
    return filter;
}

}  // namespace

std::shared_ptr<Page> Page::make(PageProperties prop) {
    return PageCore::create<Page>(std::move(prop));
}

Page::Page(PageProperties properties) : PageCore(properties.width, properties.height), prop(std::move(properties)) {
    id = prop.page;
    if (!prop.pagetype.empty()) pageType = prop.pagetype;
    if (!prop.lpagetype.empty()) lPageType = prop.lpagetype;
    remoteFolder = prop.remoteFolder;
}

Page::~Page() = default;

void Page::construct() {
    PageCore::construct();
    // The queues must exist before showContent() below, which puts pageLoader into its request.
    makeQueues();
    if (id >= 0) {
        // The page number is the index, so page 5 in a list of three grows it to six and leaves
        // empty slots. Code that walks pages_ has to skip nulls for this reason.
        if (pages_.size() <= size_t(id)) pages_.resize(size_t(id) + 1);
        pages_[size_t(id)] = self();
    }
    applyPageMask();
    checkExceptions();
    display();
    showContent();
    createInteractions();
    addToContent(overlayMC, PageLevel::OVERLAY_LEVEL);
    retrieveBrightness();
    setStageResize();
}

void Page::makeQueues() {
    Manager& mg = Manager::getInstance();
    auto log = [&mg](const std::string& text) { mg.log(text); };
    // Made only when absent: later pages join the same queues, and the first page after dispose()
    // makes new ones.
    if (!pageLoader) pageLoader = std::make_shared<zentrik::SequentialLoader>(mg.cxDomain, log);
    if (!highPageLoader) highPageLoader = std::make_shared<zentrik::SequentialLoader>(mg.cxDomain, log);
}

void Page::checkExceptions() {
    const pugi::xml_node element = prop.exception;
    if (!element) return;
    if (auto filename = element.child("filename")) exceptions.filename = filename.text().as_string();
    if (auto source = element.child("source")) exceptions.source = source.text().as_string();
    // Missing elements read as empty text in pugixml, so `hard` is true only for the exact text
    // "true".
    exceptions.hard = std::string_view(element.child("hard").text().as_string()) == "true";
}

void Page::display() {
    auto background = Manager::getInstance().newInstance(PAGE_BG);
    if (!background) {
        Manager::getInstance().log("Page " + std::to_string(id) + ": no class " + PAGE_BG + ", no background");
        return;
    }
    background->setWidth(w);
    background->setHeight(h);
    addToContent(background, PageLevel::PAGEBG_LEVEL);
}

void Page::setStageResize() {
    Manager& mg = Manager::getInstance();
    auto root = mg.root();
    auto stage = root ? root->stage() : nullptr;
    if (!stage) return;
    // The stage outlives pages, so the listener holds the page weakly and does nothing once it is
    // gone.
    std::weak_ptr<Page> weak = self();
    mg.addListener(stage, rt::Event::RESIZE, [weak](rt::Event& event) {
        if (auto page = weak.lock()) page->updateSize(event);
    });
}

void Page::updateSize(const rt::Event& event) {
    if (!pageInter) return;
    std::weak_ptr<PageRenderer> weak = pageInter;
    // The renderer is told later, when the original event may no longer exist, so the call carries
    // its own copy.
    std::shared_ptr<rt::Event> copy = event.clone();
    zentrik::TimeOut(10, [weak, copy] {
        if (auto renderer = weak.lock()) renderer->updateSize(*copy);
    });
}

// --- files

std::string Page::getImagePath(std::string_view size) const {
    Manager& mg = Manager::getInstance();
    const std::string dataPath = mg.param("dataPath").toString();
    std::string refused;
    // The name parts are checked first, then where the finished path leads once links are
    // followed. Failing either gives an empty string, which callers take as "do not load".
    auto path = PageFileName::path(prop, exceptions.filename, dataPath, size, &refused);
    if (!path && !refused.empty())
        mg.log("Page " + std::to_string(id) + ": refused file name part \"" + refused + "\", it would leave the book folder");
    if (path && !PageFileName::landsInsideBook(*path, dataPath, prop.remoteFolder)) {
        mg.log("Page " + std::to_string(id) + ": refused \"" + *path + "\", a link leads it out of the book folder");
        return "";
    }
    return path.value_or("");
}

bool Page::isWaiting(const std::shared_ptr<zentrik::DynamicLoader>& loader,
                     const std::shared_ptr<zentrik::SequentialLoader>& queue) {
    // A loader still in line has not begun loading, so the queue has to be asked as well.
    return loader && (loader->loading() || (queue && queue->inQueue(loader)));
}

void Page::fileLoadStarted(const PageLoadRequest& request, const std::shared_ptr<zentrik::DynamicLoader>& loader) {
    (request.pageLoader == highPageLoader ? highLoader_ : normalLoader_) = loader;
}

void Page::showContent() {
    // A view that suits the large picture skips the normal one altogether.
    if (viewSuitableForHighRes()) {
        loadHighRes();
        return;
    }
    // The normal picture may be in place, loading or queued, on the worker, or waiting in the
    // pacer. Each of these blocks a second request, which matters because getPage() calls this
    // method every time.
    if (state == LoadState::Loaded || isWaiting(normalLoader_, pageLoader) || pendingPicture_ ||
        SnapshotPacer::waiting(this))
        return;

    Manager& mg = Manager::getInstance();
    PageLoadRequest request;
    request.source = PageLoadRequest::sourceNamed(exceptions.source.empty() ? prop.source : exceptions.source);
    if (request.source == PageLoadRequest::Source::Class) {
        request.url = PageFileName::fileName(prop, exceptions.filename);
    } else if (request.source == PageLoadRequest::Source::File) {
        request.url = getImagePath(pageType == "vector" ? "V" : "N");
        if (request.url.empty()) return;  // refused: the page shows its background only
    }
    std::weak_ptr<Page> weak = self();
    request.callback = [weak](std::shared_ptr<rt::DisplayObject> picture, bool fromFile) {
        auto page = weak.lock();
        if (!page) return;
        // A file whose arrival draws the page's snapshot waits its turn; a class instance is made now.
        if (!fromFile || !page->smooth || page->pageType == "vector") {
            page->normalContentReady(std::move(picture), fromFile);
            return;
        }
        // The worker is tried first; a picture it cannot take is drawn in its paced turn instead.
        if (!page->snapshotOnWorker(picture)) page->handOverPaced(std::move(picture));
    };
    request.pageLoader = pageLoader;
    if (!mg.isMobile()) request.preloaderClass = PRELOADER_NORMAL;
    request.preloaderCentered = true;
    request.preloaderLevel = PageLevel::PRELOADER_LEVEL;
    preloader = loadPageContent(request);
    if (pageInter) pageInter->prepare();
}

void Page::handOverPaced(std::shared_ptr<rt::DisplayObject> picture) {
    std::weak_ptr<Page> weak = self();
    // The return value tells the pacer whether the turn was used: false means the page had gone
    // and nothing was drawn.
    SnapshotPacer::arrive(this, [weak, picture = std::move(picture)] {
        auto waited = weak.lock();
        if (!waited) return false;
        waited->normalContentReady(picture, true);
        return true;
    });
}

// Returns false, with nothing changed, unless sharpening the raw pixels gives the same result as
// drawing the layer. A page 612.5 wide is turned down, for example, since no whole-pixel bitmap
// matches it.
bool Page::snapshotOnWorker(const std::shared_ptr<rt::DisplayObject>& picture) {
    auto bitmap = bitmapOf(picture);
    auto filter = sharpen(kSharpenAmount);
    const int iw = rt::toIntSafe(w), ih = rt::toIntSafe(h);
    // Shown at its own size in an empty, unscaled layer, the picture's snapshot is its pixels sharpened.
    if (!bitmap || !bitmap->bitmapData() || double(iw) != w || double(ih) != h || mc->numChildren() > 0 ||
        !mc->filters().empty() || !isIdentity(mc->matrix()) || !isIdentity(picture->matrix()) ||
        !isIdentity(bitmap->matrix()) || !SharpenedSnapshot::applies(*bitmap->bitmapData(), *filter, iw, ih))
        return false;
    std::shared_ptr<const rt::BitmapData> pixels = bitmap->bitmapData();
    std::weak_ptr<Page> weak = self();
    auto made = [weak](std::shared_ptr<rt::BitmapData> snapshot) {
        if (auto page = weak.lock()) page->snapshotMade(std::move(snapshot));
    };
    // A non-null pendingPicture_ marks the hand-over as still wanted. It is set before the job
    // starts, so that any result finds it.
    pendingPicture_ = picture;
    snapshotJob_ = rt::LoadJob::start(
        [pixels, filter, made](const rt::LoadJob::Channel& channel) {
            // The job works on the pixels and filter alone and posts the result back through the
            // channel, so the page is touched only in the posted call. A failed job reports a null
            // snapshot.
            auto snapshot = SharpenedSnapshot::make(*pixels, *filter);
            channel.post([made, snapshot] { made(snapshot); });
        },
        [made](const std::string&) { made(nullptr); });
    return true;
}

bool Page::dropSnapshotJob() {
    snapshotJob_.reset();
    // Tells the caller whether a picture was really waiting, and empties the slot so that a late
    // result is ignored.
    return std::exchange(pendingPicture_, nullptr) != nullptr;
}

void Page::snapshotMade(std::shared_ptr<rt::BitmapData> snapshot) {
    // An empty slot means the hand-over was dropped in the meantime, and the snapshot is
    // discarded.
    auto picture = std::exchange(pendingPicture_, nullptr);
    snapshotJob_.reset();
    if (!picture) return;
    if (!snapshot) {
        handOverPaced(std::move(picture));  // drawn at the hand-over instead
        return;
    }
    // Set just before the hand-over, and cleared there after smoothenContent(), so it serves this
    // one picture only.
    readySnapshot_ = std::move(snapshot);
    normalContentReady(std::move(picture), true);
}

void Page::normalContentReady(std::shared_ptr<rt::DisplayObject> rawContent, bool fromFile) {
    if (!rawContent) return;
    Manager& mg = Manager::getInstance();
    state = LoadState::Loaded;
    mc->rawContent = rawContent;
    if (auto bitmap = bitmapOf(rawContent)) {
        bitmap->setSmoothing(true);
        bitmap->setFilters({sharpen(kSharpenAmount)});
    }
    // Differences below 2 are left alone to avoid rescaling: on a 600 x 800 page a 601 x 799
    // picture stays as it is, while a 602 x 800 one is set to 600 x 800.
    if (std::abs(rawContent->width() - w) >= 2 || std::abs(rawContent->height() - h) >= 2) {
        rawContent->setWidth(w);
        rawContent->setHeight(h);
    }
    mc->addChild(rawContent);
    // Taken after the fit above, so this is the size as shown; highResLoaded() notes the picture's
    // own size instead.
    if (!nSize) nSize = Size{rawContent->width(), rawContent->height()};
    if (smooth) smoothenContent();
    readySnapshot_ = nullptr;
    const bool tween = fromFile && !mg.isMobile();
    takeOff(preloader);
    preloader = nullptr;
    // A file fades in and finished() waits for the end of the fade, so LOADED_N goes out before
    // it. A class instance, or any picture on mobile, is finished at once, before the event.
    if (tween) {
        mc->setAlpha(0);
        std::weak_ptr<Page> weak = self();
        rt::Tween::to(mc, 0.5, {.values = {{"alpha", 1}}, .onComplete = [weak] {
                                    if (auto page = weak.lock()) page->finished();
                                }});
    } else {
        finished();
    }
    dispatchEvent(rt::Event(LOADED_N));
}

void Page::finished() {
    // A copy made while the picture was on its way is drawn again, at the height it was made.
    if (cached()) precache(flattenedContent->bitmapData()->height());
    // The view may have changed during loading or the fade, so the question is asked again here.
    const bool suits = viewSuitableForHighRes();
    Manager::getInstance().log(suits ? "true" : "false");
    if (suits) loadHighRes();
}

bool Page::highResPending() const {
    return delayedLoadPending() || isWaiting(highLoader_, highPageLoader);
}

void Page::loadHighRes(std::optional<double> delay) {
    // A large picture already loaded is only made visible again; a new load would repeat work.
    if (mcHigh->rawContent) {
        mcHigh->setVisible(true);
        return;
    }
    if (highResPending()) return;  // one request at a time

    Manager& mg = Manager::getInstance();
    PageLoadRequest request;
    request.source = PageLoadRequest::sourceNamed(prop.source);
    request.url = getImagePath(lPageType == "vector" ? "V" : "L");
    if (request.url.empty()) return;
    std::weak_ptr<Page> weak = self();
    request.callback = [weak](std::shared_ptr<rt::DisplayObject> picture, bool) {
        if (auto page = weak.lock()) page->highResLoaded(picture);
    };
    request.pageLoader = highPageLoader;
    if (!mg.isMobile()) {
        request.preloaderInstance = mg.param("preloaderHigh").displayObject();
        if (!request.preloaderInstance) request.preloaderClass = PRELOADER_HIGH;
    }
    request.preloaderCentered = true;
    request.preloaderLevel = PageLevel::PRELOADER_LEVEL;
    // No delay and a delay of 0 both become 1; any other value, such as 0.25, is passed on
    // unchanged.
    request.preloaderDelay = delay && *delay != 0 ? *delay : 1;
    highPreloader = loadPageContent(request);
}

void Page::highResLoaded(const std::shared_ptr<rt::DisplayObject>& rawContent) {
    try {
        // Measured before setContent(), which may resize the picture to the page.
        const Size own{rawContent->width(), rawContent->height()};
        setContent(rawContent, "L");
        if (auto bitmap = bitmapOf(rawContent)) bitmap->setSmoothing(true);
        mcHigh->setVisible(true);
        if (!lSize) lSize = own;
        if (highPreloader) {
            // The tween's callback holds the preloader weakly, so it can be removed earlier, as
            // releasePixels() does.
            std::weak_ptr<rt::DisplayObject> fading = highPreloader;
            rt::Tween::to(highPreloader, 0.3,
                          {.values = {{"alpha", 0}}, .onComplete = [fading] { takeOff(fading.lock()); }});
        }
        dispatchEvent(rt::Event(LOADED_H));
    } catch (const std::exception& e) {
        Manager::getInstance().log(std::string("highResLoaded: ") + e.what());
    }
}

void Page::showHighResIfAppropriate() {
    if (!viewSuitableForHighRes()) {
        mcHigh->setVisible(false);
        return;
    }
    if (mcHigh->rawContent)
        mcHigh->setVisible(true);
    else
        loadHighRes();
}

void Page::forgetCancelledLoads() {
    // The preloader stays while either the normal or the large picture is still on its way.
    if (!isWaiting(normalLoader_, pageLoader) && !highResPending()) dropPreloader();
}

void Page::releasePixels() {
    // Everything that could still deliver a picture is stopped before the base class frees the
    // pixels; otherwise a late arrival would fill the page again.
    cancelDelayedLoad();
    for (auto [loader, queue] : {std::pair{normalLoader_, pageLoader}, std::pair{highLoader_, highPageLoader}}) {
        if (!loader) continue;
        // A loader known to the queue is closed through it, so that the queue's own record stays
        // right; one running outside it is closed directly.
        if (queue && queue->inQueue(loader))
            queue->close(loader);
        else if (loader->loading())
            loader->closeLoad();
    }
    // Kept in a variable because the || below could skip the call, and both hand-overs must be
    // dropped.
    const bool handOverDropped = dropSnapshotJob();
    // A picture dropped here had been loaded but never placed, so its loader has to unload it.
    if ((SnapshotPacer::drop(this) || handOverDropped) && normalLoader_) normalLoader_->unloadContent();
    takeOff(highPreloader);
    mcHigh->setVisible(false);
    PageCore::releasePixels();
}

// --- brightness

void Page::changeBrightness(double val) {
    if (!brightnessMC) {
        brightnessMC = std::make_shared<rt::Sprite>();
        brightnessMC->graphics().beginFill(0x000000, 1);
        brightnessMC->graphics().drawRect(0, 0, w, h);
        brightnessMC->graphics().endFill();
        brightnessMC->setMouseEnabled(false);
        addToContent(brightnessMC, PageLevel::BRIGHTNESS_LEVEL);
    }
    // The value is the opacity of a black sheet over the page: 0 leaves the page as it is, and 1
    // covers it in black. The sheet ignores the mouse so that clicks reach what lies below.
    brightnessMC->setAlpha(val);
}

void Page::retrieveBrightness() {
    const rt::Value store = Manager::getInstance().getSharedOb();
    if (store.isNullish()) return;
    const rt::Value value = store.get("data").get("pageBrightness");
    if (!value.isNullish()) changeBrightness(value.toNumber());
}

void Page::changeBrightness(const rt::Value& val) {
    if (val.isNullish()) return;
    // Pages already made change now; those made later read the stored value in
    // retrieveBrightness().
    for (const auto& page : pages_)
        if (page) page->changeBrightness(val.toNumber());
    const rt::Value store = Manager::getInstance().getSharedOb();
    if (store.isNullish()) return;
    store.get("data").set("pageBrightness", val);
    store.get("flush").call();
}

// --- renderer

void Page::createInteractions() {
    interactions = prop.interaction;
    if (!interactions) return;
    Manager& mg = Manager::getInstance();
    auto renderer = mg.contentRenderer();
    if (!renderer) return;
    pageInter = renderer->generate(self(), interactions, id, mg.param("dataPath").toString());
    if (!pageInter) return;
    addToContent(pageInter, PageLevel::INTERACTION_LEVEL);
    // Started only after it has been added to the page, so it is already in the display list.
    pageInter->start();
}

void Page::showInteractions() {
    if (interactions && pageInter) pageInter->show();
}

void Page::zoomIn() {
    if (pageInter) pageInter->zoomIn();
}

void Page::zoomOut() {
    if (pageInter) pageInter->zoomOut();
}

std::shared_ptr<rt::Sprite> Page::createFullPageBox(uint32_t color, double /*alpha*/) const {
    auto box = std::make_shared<rt::Sprite>();
    box->graphics().beginFill(color, 1);
    box->graphics().drawRect(0, 0, mc->width(), mc->height());
    box->graphics().endFill();
    return box;
}

void Page::clearVariables() {
    prop = PageProperties{};
    exceptions = Exceptions{};
    // pugixml nodes are handles that do not own their document, so a disposed page drops them and
    // cannot read a book that has been freed.
    interactions = pugi::xml_node();
    pageInter = nullptr;
}

// --- class-wide

std::shared_ptr<Page> Page::getPage(int no) {
    if (no < 0) return nullptr;
    // Asking for a page is not a plain lookup: a made page may start loading its picture, and one
    // not yet made is left to navigation. The result is null for a negative number or without
    // navigation. madePage() has no such effects.
    if (auto page = madePage(no)) {
        page->showContent();
        return page;
    }
    auto navigation = Manager::getInstance().navigation.lock();
    return navigation ? navigation->preparePage(no) : nullptr;
}

std::shared_ptr<Page> Page::madePage(int no) {
    return no >= 0 && size_t(no) < pages_.size() ? pages_[size_t(no)] : nullptr;
}

bool Page::isVisible(const Page& page) {
    return std::any_of(displayedPages.begin(), displayedPages.end(),
                       [&](const auto& shown) { return shown && shown->id == page.id; });
}

std::shared_ptr<Page> Page::getClickedPage() {
    Manager& mg = Manager::getInstance();
    auto navigation = mg.navigation.lock();
    if (!navigation) return nullptr;
    // The first page hit wins, in the order of displayedPages.
    for (const auto& page : displayedPages) {
        if (!page) continue;
        mg.log("checking " + std::to_string(page->id));
        auto hit = navigation->isMouseInsidePage(page);
        mg.log(std::string("result: ") + (hit ? std::to_string(hit->id) : "null"));
        if (hit) return hit;
    }
    return nullptr;
}

int Page::oddify(int no) {
    // An even number steps down by one, so 6 gives 5 and 0 gives -1. Positive odd numbers stay,
    // and negative odd ones become 0.
    if (no % 2 == 0) return no - 1;
    return no < 0 ? 0 : no;
}

void Page::cleanCache(const std::vector<std::shared_ptr<PageCore>>& exceptArray) {
    // The loop walks a copy, because forgetCached() takes pages out of the list on the way.
    const auto cached = cachedPages_;
    for (const auto& region : cached) {
        const bool kept = std::find(exceptArray.begin(), exceptArray.end(), region) != exceptArray.end();
        region->derasterize(!kept);
        if (!kept) forgetCached(*region);
    }
}

void Page::setCurrentPage(std::optional<int> no) {
    currentPage_ = no;
    if (!no) return;
    // Pages the policy does not keep near the new current page give up their pixels or stop
    // loading. Without a current page nothing is released.
    for (const auto& page : pages_)
        if (page && !pixelPolicy.keeps(page->id, *no) && (page->holdsPixels() || page->state == LoadState::Loading))
            page->releasePixels();
}

void Page::emptyQueue(std::shared_ptr<zentrik::SequentialLoader>& queue) {
    if (!queue) return;
    // Waiting entries go before the running load is closed, so that closing it finds no next one
    // to start. The pointer is then reset through the reference, which lets makeQueues() build a
    // fresh queue.
    queue->clear();
    if (auto running = queue->currentLoader()) queue->close(running);
    queue = nullptr;
}

void Page::dispose() {
    // Paced hand-overs and each page's own jobs are stopped before the queues and lists go, so
    // that none of them delivers a picture to a page already cleared.
    SnapshotPacer::clear();
    for (const auto& page : pages_) {
        if (!page) continue;
        page->cancelDelayedLoad();
        page->dropSnapshotJob();
        page->disposeBitmaps();
        page->clearVariables();
    }
    emptyQueue(pageLoader);
    emptyQueue(highPageLoader);
    pages_.clear();
    cachedPages_.clear();
    displayedPages.clear();
    currentPage_.reset();
}

}  // namespace engine
