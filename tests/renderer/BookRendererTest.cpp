/*
 * Runs the engine on a small book with a BookRenderer as its content renderer and checks what the
 * two do together. The fixture installs the renderer and two host hooks in beforeStart; the hooks
 * lead back into the fixture, so a test drives the stage through presses, moves and clicks and
 * then reads the stored highlights, the flush count or the list of opened models. Drawing is
 * checked by rendering the stage into a Cairo surface and sampling pixels. The last test stands
 * apart from the fixture and loads the renderer from its module file.
 */
#include "renderer/BookRenderer.h"

#include <gtest/gtest.h>

#include "renderer/BookPage.h"
#include "renderer/items/Object3DItem.h"
#include "renderer/items/TextItem.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/Loader.h"
#include "runtime/render/Renderer.h"
#include "tests/engine/content/ItemsTestSupport.h"

#include <cairo.h>

namespace renderer::test {
namespace {

using engine::test::ItemsTest;

// The engine on the "items" book with our renderer; the book's store holds one highlight of the
// first text of page 7 (its first five characters).
class BookRendererTest : public ItemsTest {
protected:
    void beforeStart() override {
        renderer = std::make_shared<BookRenderer>();
        rendererOption = rt::Value(std::static_pointer_cast<rt::DisplayObject>(renderer));
        // Start and end are both inclusive character indices, so 0 to 4 covers five characters.
        // The drag test reads its new highlight back through this same member, so the Value handed
        // out by the hook has to refer to the same object.
        store = rt::ValueObject{
            {"data", rt::ValueObject{{"highlights", rt::ValueArray{rt::ValueObject{
                                                        {"page", 7}, {"id", 0}, {"start", 0}, {"end", 4}, {"color", 0xFF0000}}}}}},
            {"flush", rt::ValueFunction([this](const rt::ValueArray&) {
                 ++flushes;
                 return rt::Value();
             })}};
        hooks.set("getSharedObHook", rt::ValueFunction([this](const rt::ValueArray&) { return store; }));
        hooks.set("open3DHook", rt::ValueFunction([this](const rt::ValueArray& args) {
                      opened.push_back(args.at(0).get("model").toString());
                      return rt::Value(true);
                  }));
    }

    // Gives null when the page's object is not a BookPage, so callers assert on the result before
    // using it.
    std::shared_ptr<BookPage> pageObject(int no) {
        return std::dynamic_pointer_cast<BookPage>(root->getPage(no)->pageInter);
    }
    // The page drawn at its place on the stage; the colour at a point of the text item's field.
    uint32_t drawnAt(const TextItem& text, double x, double y) {
        rt::Renderer painter;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
        painter.render(*stage, surface);
        // The stage is drawn from its origin at scale one, so global coordinates serve directly as
        // pixel coordinates. The point must land inside 1024 by 768, because row and column index
        // the pixel memory without a check.
        const rt::Point at = text.field()->localToGlobal({x, y});
        // Cairo may hold back drawing until a flush, so the pixel memory is read only after it.
        // The mask then drops alpha and leaves 0xRRGGBB.
        cairo_surface_flush(surface);
        const unsigned char* row = cairo_image_surface_get_data(surface) + int(at.y) * cairo_image_surface_get_stride(surface);
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[int(at.x)] & 0xFFFFFF;
        cairo_surface_destroy(surface);
        return pixel;
    }

    std::shared_ptr<BookRenderer> renderer;
    rt::Value store;
    int flushes = 0;
    std::vector<std::string> opened;
};

TEST_F(BookRendererTest, ThePagesTextsFeedTheSearchAndTheEngineItemsStillCome) {
    const engine::SearchResult found = root->searchText("fall");
    ASSERT_EQ(1u, found.result.size());
    EXPECT_EQ(7, found.result[0].page);
    EXPECT_EQ("rise\nand fall twice a day", found.result[0].text);
    EXPECT_EQ(1u, root->searchText("without a place").result.size()) << "a text without a region is searched too";
    // The end index is inclusive here as well: 0 to 4 gives the five letters of the word.
    EXPECT_EQ("Tides", root->getText(7, 0, 0, 4));
    auto page = pageObject(7);
    ASSERT_TRUE(page);
    // The 3D object takes id 1 but is not listed among the texts, so the second text sits at index
    // 1 with id 2.
    ASSERT_EQ(2u, page->texts().size());
    EXPECT_EQ(2, page->texts()[1]->id) << "items count after the page's number: text, _3d, text";
    EXPECT_FALSE(page->texts()[1]->field()) << "no region: nothing shows";
    EXPECT_EQ(5u, pageObject(3)->items().size()) << "the engine's items are built as before";
}

TEST_F(BookRendererTest, AStoredHighlightIsDrawnUnderItsText) {
    show(7);
    auto page = pageObject(7);
    const auto& text = *page->texts()[0];
    ASSERT_TRUE(text.field());
    // Character 1 lies within the stored range 0 to 4 and character 7 lies beyond it, so the two
    // samples differ by the highlight.
    const auto inside = text.field()->getCharBoundaries(1);
    const auto outside = text.field()->getCharBoundaries(7);
    ASSERT_TRUE(inside && outside);
    // Between letters, near the top of the line: the highlight's colour over the paper, not ink.
    const uint32_t lit = drawnAt(text, inside->x + 1, inside->y + 2);

    const uint32_t plain = drawnAt(text, outside->x + 1, outside->y + 2);
    // Red minus blue separates the highlight from the paper whatever the brightness: a red tint
    // pulls the channels apart, while a nearly neutral paper keeps them within 30 of each other.
    EXPECT_GT(int((lit >> 16) & 0xFF) - int(lit & 0xFF), 60) << std::hex << lit << ": reddish";
    EXPECT_LT(std::abs(int((plain >> 16) & 0xFF) - int(plain & 0xFF)), 30) << std::hex << plain << ": no highlight";
}

TEST_F(BookRendererTest, ADragAcrossTheTextKeepsAHighlightAndTheDrawModeHidesTheSelection) {
    show(7);
    auto text = pageObject(7)->texts()[0];
    const auto from = text->field()->getCharBoundaries(6);  // "rise"
    const auto to = text->field()->getCharBoundaries(9);
    // One pixel right of the character's left edge and halfway down its box, so the press falls on
    // that character and not on its neighbour.
    const rt::Point a = text->field()->localToGlobal({from->x + 1, from->y + from->height / 2});
    const rt::Point b = text->field()->localToGlobal({to->x + 1, to->y + to->height / 2});
    input->press(a.x, a.y);
    input->move(b.x, b.y);
    // The selection is the text item's child at index 1; a change in the order of the item's
    // children breaks this lookup.
    auto selection = std::dynamic_pointer_cast<rt::Sprite>(text->getChildAt(1));
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->visible());
    renderer->enterBitmapDrawMode();
    EXPECT_FALSE(selection->visible()) << "a selection in progress is not in a snapshot";
    renderer->exitBitmapDrawMode();
    EXPECT_TRUE(selection->visible());
    input->release(b.x, b.y);
    // One highlight was there from the start and the release adds the second at the back. The
    // single flush shows that the press and the moves save nothing by themselves.
    const auto list = store.get("data").get("highlights").arrayRef();
    ASSERT_EQ(2u, list->size());
    EXPECT_EQ(6, list->back().get("start").toNumber());
    EXPECT_EQ(9, list->back().get("end").toNumber());
    EXPECT_EQ(7, list->back().get("page").toNumber());
    EXPECT_EQ(1, flushes);
}

TEST_F(BookRendererTest, ADragWhoseTextLeavesTheStageStillEndsAndLeavesNoListenerBehind) {
    show(7);
    auto text = pageObject(7)->texts()[0];
    const auto from = text->field()->getCharBoundaries(6);
    const rt::Point a = text->field()->localToGlobal({from->x + 1, from->y + from->height / 2});
    // Other parts of the engine may listen on the stage already, so the state before the press is
    // the reference and not a plain expectation of no listeners.
    const bool moveHeardBefore = stage->hasEventListener(rt::MouseEvent::MOUSE_MOVE);
    const bool releaseHeardBefore = stage->hasEventListener(rt::MouseEvent::MOUSE_UP);
    input->press(a.x, a.y);
    ASSERT_TRUE(stage->hasEventListener(rt::MouseEvent::MOUSE_MOVE));
    // The release then no longer reaches the text through the display tree, so the drag can end
    // only through what it registered on the stage.
    text->parent()->removeChild(text);  // the page turns away while the finger is down
    input->release(a.x, a.y);
    EXPECT_EQ(moveHeardBefore, stage->hasEventListener(rt::MouseEvent::MOUSE_MOVE));
    EXPECT_EQ(releaseHeardBefore, stage->hasEventListener(rt::MouseEvent::MOUSE_UP));
}

TEST_F(BookRendererTest, ATapOnA3DObjectAsksTheHostForTheViewer) {
    show(7);
    auto object = pageObject(7)->objects3D().at(0);
    EXPECT_EQ("lighthouse.sea", object->model);
    // The click ends in open3DHook, which records the model's name, so the list holds exactly one
    // entry when the viewer was asked for once.
    click(*object);
    EXPECT_EQ(std::vector<std::string>{"lighthouse.sea"}, opened);
}

TEST(RendererModuleTest, ContentRendererDatGivesTheRenderer) {
    rt::Scheduler::instance().reset();
    rt::installModuleFactory();
    // The classes are registered before the module is loaded, because the loaded root has to come
    // out as one of them.
    registerRendererClasses();
    const auto loaded = engine::test::loadModuleFile(std::string(READER_ENGINE_DIR) + "/ContentRenderer.dat");
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::ContentRenderer>(loaded.root)) << loaded.error;
    EXPECT_TRUE(std::dynamic_pointer_cast<BookRenderer>(loaded.root));
}

}  // namespace
}  // namespace renderer::test
