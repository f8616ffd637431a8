#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConfigNumbers.h"
#include "engine/PageNavigation.h"
#include "engine/SearchResult.h"
#include "engine/page/PageProperties.h"
#include "engine/transitions/TransitionSetup.h"
#include "runtime/events/Event.h"
#include "runtime/values/Value.h"

namespace engine {

class Page;
class TransitionUI;

// The page director: hosts one transition, makes pages from the config when first asked for,
// turns the transition's events into the root events after its own bookkeeping (current page,
// load cancelling, renderer content of pages not shown for a while, page items), and searches and
// cuts the book's text items.
//
// Of the page registry it uses Page's class-wide pages (by number), displayedPages, currentPage,
// pageLoader and highPageLoader (zentrik::SequentialLoader), dispose(), changeBrightness(value) and
// getPage(no), and of a page its currentLoader, pageInter (PageRenderer) and showInteractions().
class Controller final : public PageNavigation {
public:
    Controller();
    ~Controller() override;

    // (Re)start on the current config: the configured transition at config `firstPage`. False when
    // no transition could be made (logged).
    bool start();
    // Ends the hosted transition and starts `name` at the current page.
    void switchTransition(const std::string& name);
    void endTransition();

    // Navigation; nothing in a one-page book.
    void nextPage();
    void prevPage();
    // A text is converted first; an empty or non-numeric one (or NaN) is ignored.
    void gotoPage(const rt::Value& pageNo, bool quick = false) override;
    void showPage(int pageNo) override;
    int currentPage() const;
    // Config `pages` reads as 1.
    bool onePageBook() const;

    // A listener on the hosted transition's event `type`; `once` removes it after its first call.
    void listen(std::string type, std::function<void(rt::Event&)> callback, bool once = false) override;
    void enableTransitionMouse() override;
    void disableTransitionMouse() override;

    // Stops every running item, then starts those of `page` (a number or a list; none: the pages on
    // screen).
    void activateInteractions(const rt::Value& page = {});
    // A new page from the config; nullptr when `no` is not below config `pages`.
    std::shared_ptr<Page> preparePage(int no) override;
    // The properties record that preparePage would give page `no`.
    PageProperties pageProperties(int no) const;
    // The page when the mouse lies strictly inside it, else nullptr.
    std::shared_ptr<Page> isMouseInsidePage(const std::shared_ptr<Page>& page) const override;

    // Case-sensitive search of the `text` items from page element `startPage` on; an empty text
    // finds nothing.
    SearchResult search(const std::string& text, int startPage = 0, int maxResults = 5) const;
    // Characters start..end (inclusive, UTF-16 units) of item `id` of page `page`'s element.
    std::string getText(int page, int id, int start, int end) const;

    rt::Value getPageBrightness() const;
    void changeBrightness(const rt::Value& value);
    void updateSize();
    // The root's visibility off and at once on again.
    void refresh() override;
    // Transition ended, pages dropped, both load queues emptied, the stack emptied, renderer end().
    void dispose();

    // Page numbers, the most recently shown last.
    const std::vector<int>& interactionStack() const { return interactionStack_; }

    std::shared_ptr<TransitionUI> transition;

private:
    bool startTransition(const std::string& name);
    // The name to make: `name` when defined, else the fallback (logged); empty when none exists.
    std::string resolveTransition(const std::string& name) const;
    void onNewPage(const rt::Value& param);
    void onTargetReached(const rt::Value& param);
    void cancelPageLoads(const std::vector<int>& shown) const;
    void updateInteractionStack(const std::vector<int>& shown);
    void fillSetup();

    ConfigNumbers numbers_;
    TransitionSetup setup_;
    std::vector<int> interactionStack_;
    std::vector<rt::ListenerId> transitionListeners_;
};

}  // namespace engine
