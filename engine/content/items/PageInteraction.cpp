/*
 * Builds a page's interactive boxes from its XML element and controls when they appear and fall
 * silent. One object acts as the factory, and generate() makes a separate object per page from it.
 * On a page object, start() builds the boxes and sets a timer, and show() registers the page,
 * tells its boxes and starts the bubble queue. A static list of weak pointers collects the shown
 * pages so that one call can silence them all.
 */
#include "engine/content/items/PageInteraction.h"

#include <exception>

#include "engine/Manager.h"
#include "engine/content/items/Audio.h"
#include "engine/content/items/Button.h"
#include "engine/content/items/Video.h"
#include "engine/content/items/Zoom.h"
#include "engine/content/utils/Visuals.h"
#include "engine/page/Page.h"
#include "runtime/text/TextField.h"

namespace engine {

// Defines the factory function of the ContentRenderer interface here, where the concrete class is
// known.
std::shared_ptr<rt::DisplayObject> ContentRenderer::makeBuiltIn() { return std::make_shared<PageInteraction>(); }

PageInteraction::PageInteraction() = default;

PageInteraction::PageInteraction(const std::shared_ptr<Page>& p, pugi::xml_node element, int no)
    : id(no), ob(element), page(p) {}

PageInteraction::~PageInteraction() { startTimer_.kill(); }

// The items reach the engine through External::mg, which always finds the live manager.
void PageInteraction::init(Manager& /*mg*/) {}

std::shared_ptr<PageRenderer> PageInteraction::generate(const std::shared_ptr<Page>& p, pugi::xml_node element,
                                                        int no, const std::string& /*dataPath*/) {
    return makePageObject(p, element, no);
}

// The virtual step behind generate(); a subclass overrides it to have its own kind made for each
// page.
std::shared_ptr<PageInteraction> PageInteraction::makePageObject(const std::shared_ptr<Page>& p,
                                                                 pugi::xml_node element, int no) {
    return std::make_shared<PageInteraction>(p, element, no);
}

void PageInteraction::stopAllInteractions() { stopShown(); }

// The shared sound is stopped once, outside the loop, since it belongs to no single page. Pages
// already destroyed are skipped, and clearing the list means a page counts again only after its
// next show().
void PageInteraction::stopShown() {
    Audio::stopCurrentAudio();
    for (const auto& weak : currentInteractions_) {
        auto shown = weak.lock();
        if (!shown) continue;
        if (shown->visuals) shown->visuals->stopPopupQueue();
        for (const auto& item : shown->items_) item->stopInteraction();
    }
    currentInteractions_.clear();
}

std::shared_ptr<rt::TextField> PageInteraction::layOut(const rt::TextField& field, bool rtl) {
    auto copy = std::make_shared<rt::TextField>();
    copy->setMultiline(field.multiline());
    copy->setWordWrap(field.wordWrap());
    copy->setWidth(field.boxWidth());
    copy->setHeight(field.boxHeight());
    copy->setDefaultTextFormat(field.defaultTextFormat());
    copy->setText(field.text());
    copy->setAutoSize(field.autoSize());
    copy->setX(field.x());
    copy->setY(field.y());
    copy->setSelectable(false);
    copy->setMouseEnabled(false);
    copy->setRtl(rtl);
    return copy;
}

std::shared_ptr<rt::DisplayObject> PageInteraction::getTLFText(const std::shared_ptr<rt::TextField>& txtField,
                                                               bool rtl) {
    return txtField ? layOut(*txtField, rtl) : nullptr;
}

std::shared_ptr<rt::DisplayObject> PageInteraction::getTLFImage(const std::shared_ptr<rt::TextField>& txtField,
                                                                bool rtl) {
    return getTLFText(txtField, rtl);
}

void PageInteraction::end() { Audio::releaseShared(); }

// The visuals must exist before the items, which receive them in their context and may join their
// popup queue. The timer holds only a weak pointer, so waiting for it does not keep a closed page
// alive.
void PageInteraction::start() {
    visuals = std::make_shared<Visuals>(page.lock());
    buildItems();
    std::weak_ptr<rt::DisplayObject> weak = sharedObject();
    startTimer_ = zentrik::TimeOut(kStartShowMs, [weak] {
        if (auto self = weak.lock()) static_cast<PageInteraction&>(*self).show();
    });
}

// Boxes are added in this order, so later kinds lie above earlier ones. Each kind has its own try
// block: if the third video fails, the first two stay and the zoom and audio boxes are still
// built. Only zoom and audio boxes ask for a place in the bubble queue.
void PageInteraction::buildItems() {
    buildKind<Button>("btn", false);
    buildKind<Video>("video", false);
    buildKind<Zoom>("zoom", true);
    buildKind<Audio>("audio", true);
}

void PageInteraction::addItem(const std::shared_ptr<Asset>& item, bool queued) {
    addChild(item);
    items_.push_back(item);
    // An item is queued only if it really is a Bubble as well as being marked for the queue.
    if (auto bubble = std::dynamic_pointer_cast<Bubble>(item); bubble && queued) visuals->addToPopupQueue(bubble);
}

void PageInteraction::logFailure(const char* kind, const std::string& reason) const {
    Manager::getInstance().log("page " + std::to_string(id) + ": its " + kind + " items stop here: " + reason);
}

void PageInteraction::show() {
    // An early call from outside cancels the pending timer, which would otherwise show the page a
    // second time.
    startTimer_.kill();
    currentInteractions_.push_back(std::static_pointer_cast<PageInteraction>(sharedObject()));
    for (const auto& item : items_) item->pageShown();
    if (visuals) visuals->showPopupQueue(0);
}

void PageInteraction::updateSize(rt::Event& /*event*/) {
    for (const auto& item : items_) item->updateSize();
}

}  // namespace engine
