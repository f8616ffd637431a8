/*
 * Tests how a page's interactive items are built, shown and used: links, video, zoom regions and
 * sound. The engine's default renderer makes one PageInteraction per page, whose items are its
 * children in the same order. Showing a page starts a timer, after which a queue pops the item
 * bubbles up one by one on the virtual clock. Two tests call the Visuals helpers directly for
 * placing controls and choosing captions, and the link test reads the recorded page turns and
 * device calls.
 */
#include "engine/content/items/PageInteraction.h"

#include <gtest/gtest.h>

#include "engine/content/items/Button.h"
#include "engine/content/items/Video.h"
#include "engine/content/items/Zoom.h"
#include "engine/content/utils/Visuals.h"
#include "runtime/text/TextField.h"
#include "tests/engine/content/ItemsTestSupport.h"

namespace engine::test {
namespace {

using PageInteractionTest = ItemsTest;

// What each item of page 3 is, in child order.
std::vector<std::string> kinds(const PageInteraction& pi) {
    // The checks are separate and not chained, and an item of another type adds nothing, so a
    // missing kind shows up as a shorter list.
    std::vector<std::string> out;
    for (const auto& item : pi.items()) {
        if (dynamic_cast<Button*>(item.get())) out.push_back("btn");
        if (dynamic_cast<Video*>(item.get())) out.push_back("video");
        if (dynamic_cast<Zoom*>(item.get())) out.push_back("zoom");
        if (dynamic_cast<Audio*>(item.get())) out.push_back("audio");
    }
    return out;
}

TEST_F(PageInteractionTest, WithoutARendererTheEngineBuildsTheItemsKindByKind) {
    ASSERT_TRUE(std::dynamic_pointer_cast<PageInteraction>(mg().contentRenderer()));
    auto page = show(3);
    auto pi = objectOf(page);
    ASSERT_TRUE(pi);
    EXPECT_EQ((std::vector<std::string>{"btn", "video", "zoom", "zoom", "audio"}), kinds(*pi));
    // An item's index in items() is also its child index, so the order of the list is the drawing
    // order, with later items on top.
    for (size_t i = 0; i < pi->items().size(); ++i) EXPECT_EQ(i, size_t(pi->getChildIndex(*pi->items()[i])));
    // The link box sits at its region, its box sized to it, in page pixels.
    auto link = itemsOf<Button>(page).at(0);
    // The values are the region's own numbers. They stay 50, 20, 500 and 40 although the page is
    // shown at scale 0.5, because the items are laid out before that scale applies.
    EXPECT_EQ(50, link->x());
    EXPECT_EQ(20, link->y());
    EXPECT_DOUBLE_EQ(500, link->part("bg")->width());
    EXPECT_DOUBLE_EQ(40, link->part("bg")->height());
    // A page element without items gives an empty object.
    auto empty = objectOf(root->getPage(5));
    // Callers get an object even for a page without items, so an empty list and not a null pointer
    // marks that case.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items().empty());
}

TEST_F(PageInteractionTest, BubblesPopUpOneAfterAnother200MsApart) {
    auto page = show(3);
    const auto zooms = itemsOf<Zoom>(page);
    const auto audio = itemsOf<Audio>(page).at(0);
    // The lambda reads the visibility anew at each call. The video is left out, as it is not part
    // of the bubble sequence checked here.
    const auto shown = [&] {
        return std::vector<bool>{zooms[0]->bubbleBtn->visible(), zooms[1]->bubbleBtn->visible(),
                                 audio->bubbleBtn->visible()};
    };
    EXPECT_EQ((std::vector<bool>{false, false, false}), shown());
    // The bubbles are due at 1000, 1200 and 1400 ms. Stopping at 999 and adding 1 pins the first
    // of these times exactly.
    advance(999);
    EXPECT_EQ((std::vector<bool>{false, false, false}), shown()) << "the start timer runs 1000 ms";
    advance(1);
    EXPECT_EQ((std::vector<bool>{true, false, false}), shown());
    advance(200);
    EXPECT_EQ((std::vector<bool>{true, true, false}), shown());
    advance(200);
    EXPECT_EQ((std::vector<bool>{true, true, true}), shown());
    // Enough time for the last pop to finish. A bubble scale of 2 on a page shown at 0.5 gives 2 *
    // 0.5 = 1 on screen.
    advance(600);
    // The bubbles stand at their own size on screen: the page is shown at half its size.
    EXPECT_NEAR(2, zooms[0]->bubbleBtn->scaleX(), 1e-9);
    EXPECT_NEAR(1, zooms[0]->bubbleBtn->alpha(), 1e-9);

    // A page change silences them at once; the next show pops them again from the first.
    mg().contentRenderer()->stopAllInteractions();
    EXPECT_EQ((std::vector<bool>{false, false, false}), shown());
    EXPECT_TRUE(PageInteraction::currentInteractions().empty());
    // The clock doesn't move between show() and the check, so the first bubble of a repeated show
    // comes without the 1000 ms start timer.
    objectOf(page)->show();
    EXPECT_EQ((std::vector<bool>{true, false, false}), shown());
    EXPECT_EQ(1u, PageInteraction::currentInteractions().size());
}

TEST_F(PageInteractionTest, ABubbleOffTheStageStaysHiddenAndTheQueueGoesOn) {
    auto page = root->getPage(3);  // made, but not on the stage
    const auto zooms = itemsOf<Zoom>(page);
    // The first bubble's turn comes while the page has no place on the stage, so its turn is used
    // up without showing it.
    advance(1000);
    EXPECT_FALSE(zooms[0]->bubbleBtn->visible());
    // Putting the page on the stage now does not bring the missed bubble back. The second one, due
    // 200 ms later, finds the page there and shows.
    show(3);
    advance(200);
    EXPECT_TRUE(zooms[1]->bubbleBtn->visible()) << "the queue went on to the second bubble";
    EXPECT_FALSE(zooms[0]->bubbleBtn->visible());
}

TEST_F(PageInteractionTest, ControlsStickingOutOfThePageMoveBackInside) {
    auto page = show(3);
    Visuals visuals(page);
    // The page is 600 x 800. Left and top put the control 6 px inside the edge, and bottom takes
    // off the overflow plus 6: 790 + 20 - 800 = 10, so y becomes 774. Right takes off the overflow
    // and half the width: 580 + 50 - 600 = 30, so x becomes 525. In the last case the overflow of
    // 90 comes from the starting x of -10, not from the 6 that the left rule gives.
    struct Case {
        const char* name;
        double x, y, w, h;
        double expectedX, expectedY;
    } cases[] = {
        {"inside", 100, 100, 50, 20, 100, 100},
        {"left", -10, 100, 50, 20, 6, 100},
        {"top", 100, -4, 50, 20, 100, 6},
        {"right: by the overflow and half the width", 580, 100, 50, 20, 580 - 30 - 25, 100},
        {"bottom", 100, 790, 50, 20, 100, 790 - 10 - 6},
        {"wider than the page: left rule, then right rule", -10, 100, 700, 20, -10 + 16 - 90 - 350, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = std::make_shared<rt::Sprite>();
        control->graphics().beginFill(0);
        control->graphics().drawRect(0, 0, c.w, c.h);
        // The control must be a child of the page, so that its x and y are page pixels when they
        // are compared with the page's edges.
        page->addChild(control);
        control->setX(c.x);
        control->setY(c.y);
        visuals.verifyOutOfBounds(*control);
        EXPECT_DOUBLE_EQ(c.expectedX, control->x());
        EXPECT_DOUBLE_EQ(c.expectedY, control->y());
        page->removeChild(control);
    }
}

TEST_F(PageInteractionTest, CaptionsComeFromTheConfigElseFromALibraryPicture) {
    struct Case {
        const char* name;
        const char* key;
        const char* config;    // the key's config value, or none
        const char* expected;  // "text:<caption>", "picture", "library text"
    } cases[] = {
        {"config text", "enlargecaption", "Look closer", "text:Look closer"},
        {"no text: the library picture", "enlargecaption", nullptr, "picture"},
        {"no text and no picture: the clip's own caption", "lookcaption", nullptr, "library text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a config value leaves the key alone, so that applyCaptionText has to fall
        // back to the library.
        if (c.config) root->setConfigVar(c.key, c.config);
        auto button = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(mg().newInstance("ZoomBubble"));
        ASSERT_TRUE(button);
        // This reference keeps the caption field alive after a picture has replaced it, so its
        // position can still be compared below.
        const auto original = std::dynamic_pointer_cast<rt::TextField>(button->getChildByName("captionTxt"));
        ASSERT_TRUE(original);
        // The text is read before applyCaptionText, which may overwrite it in the same field.
        const std::string libraryText = original->text();
        Visuals::applyCaptionText(*button, c.key);
        auto field = std::dynamic_pointer_cast<rt::TextField>(button->getChildByName("captionTxt"));
        const std::string expected = c.expected;
        if (expected == "picture") {
            EXPECT_FALSE(field) << "the picture takes the caption field's place";
            // The picture is the topmost child, placed 5 px right of and 2 px above the old field.
            // It takes no mouse events, so clicks on it still reach the button.
            auto picture = button->getChildAt(button->numChildren() - 1);
            EXPECT_DOUBLE_EQ(original->x() + 5, picture->x());
            EXPECT_DOUBLE_EQ(original->y() - 2, picture->y());
            EXPECT_FALSE(picture->mouseEnabled());
        } else {
            ASSERT_TRUE(field);
            // substr(5) cuts off the "text:" mark, which leaves "Look closer".
            EXPECT_EQ(expected == "library text" ? libraryText : expected.substr(5), field->text());
        }
        // The first two cases use the same key, so the first one's caption is cleared before the
        // second expects a picture.
        root->setConfigVar(c.key, "");
    }
}

TEST_F(PageInteractionTest, LinksTurnToTheirPageOrOpenOnlyWebAddresses) {
    auto page = show(4);
    auto links = itemsOf<Button>(page);
    ASSERT_EQ(4u, links.size());
    EXPECT_EQ(0, links[0]->alpha());
    // A link starts at alpha 0, waits 800 ms and then has 500 ms to fade in fully.
    advance(800 + 500);
    EXPECT_DOUBLE_EQ(1, links[0]->alpha()) << "links fade in 800 ms after they are made";

    // Calls made while the page was set up are dropped, so the lists below hold the effects of the
    // clicks alone.
    transition().calls.clear();
    links[0]->clicked();  // target "intro" is no page number
    EXPECT_TRUE(transition().calls.empty());
    links[1]->clicked();
    links[2]->clicked();  // a file address is no web address
    links[3]->clicked();  // an unknown action does nothing
    const auto opened = device->callsOf("openUrl");
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("https://example.org/a", opened[0].args.at(0));
    // Just the file address counts as refused. The bad page target and the unknown action leave no
    // trace in either list.
    EXPECT_EQ(1u, device->callsOf("refuseUrl").size());

    auto internal = itemsOf<Button>(show(3)).at(0);
    // This link is clicked through real mouse input, so it first gets the 1300 ms it needs to fade
    // in.
    advance(1300);
    click(*internal->part("bg"));
    EXPECT_EQ(std::vector<std::string>{"gotoPage 5"}, transition().calls);
}

// Covers two renderer calls apart from the items. getTLFImage gives back a text field that keeps
// the text and the x position and is right-to-left, as the true argument asks. getPlainText yields
// no text for the book's root element.
TEST_F(PageInteractionTest, APageOfTheBookWithItsItemsStillRendersWithoutTexts) {
    auto field = std::make_shared<rt::TextField>();
    field->setText("caption");
    field->setX(12);
    auto shown = std::dynamic_pointer_cast<rt::TextField>(root->getTLFImage(field, true));
    ASSERT_TRUE(shown);
    EXPECT_EQ("caption", shown->text());
    EXPECT_EQ(12, shown->x());
    EXPECT_TRUE(shown->rtl());
    EXPECT_EQ("", mg().contentRenderer()->getPlainText(mg().configXML()->document_element()));
}

}  // namespace
}  // namespace engine::test
