/*
 * Drives a ThumbMatrix on an 800 x 600 test stage and compares its layout, glides, hover zoom,
 * filtering, pointer events and teardown with worked coordinates. The fixture draws a frame whose
 * size bounds the rows, loads the thumb skins and records the events the matrix sends. A test
 * sizes the frame first, then starts the matrix with a list and parameters, then moves time with
 * wait() and reads positions back. Time is the scheduler's virtual clock, so glides and zooms run
 * without real waiting. Thumb positions are in the thumb container's coordinates, and the
 * container adds its own offset.
 */
#include "library/Ostreva/Utils/ThumbMatrix.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/Ostreva/Abstract/DynamicEvent.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/values/Errors.h"
#include "runtime/input/InputInjector.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/animation/Tween.h"
#include "runtime/loading/Loader.h"
#include "runtime/modules/ModuleLoader.h"
#include "tests/library/WidgetSkins.h"

namespace {

using ostreva::DynamicEvent;
using ostreva::ThumbMatrix;

// The thumb classes of tests/fixtures/skins/thumbs: "Thumb" (a 50 x 40 `bg` and a badge at
// 35, 5), "ThumbnailBtn" (a 100 x 80 `bg`, a 140 wide caption from x -10, an `image` holder)
// and "PlainThumb" (30 x 20, no parts).
std::shared_ptr<rt::ClassDomain> loadThumbSkins() {
    // The new domain has the system domain as its parent, so a test can define classes such as
    // "Broken" in it without touching the system domain.
    auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    auto folder = widgets::test::fixtures() / "skins" / "thumbs";
    rt::ModuleResult result =
        rt::ModuleLoader::load(rt::ModuleSource{folder.string(), {}, true}, rt::LoaderContext{domain});
    // EXPECT and not ASSERT, because a failing ASSERT does a plain return, which a function with a
    // return value cannot compile.
    EXPECT_EQ(result.error, "");
    return domain;
}

// The text "page i" doubles as the expected `content` of thumb i. With n = 0 the list is empty,
// which is a valid start.
rt::Value items(int n) {
    rt::ValueArray list;
    for (int i = 0; i < n; ++i) list.emplace_back("page " + std::to_string(i));
    return list;
}

// A matrix at the stage's origin over a frame of the given size, with the events it sends.
class ThumbMatrixTest : public ::testing::Test {
protected:
    // Some tests call this again in their body to get a second clean scene. It leaves `matrix`
    // alone, so such a test must go through make() or start() before it uses the matrix again.
    void SetUp() override {
        // Clock and tweens are process-wide. Without these two resets, glides from an earlier test
        // or table row could still run and move the time base of this one.
        rt::Scheduler::instance().reset();
        rt::Tween::killAll();
        stage = rt::Stage::create(800, 600);
        // The injector is bound to one stage, so a new stage needs a new injector.
        input = std::make_unique<rt::InputInjector>(stage);
        skins = loadThumbSkins();
        frame = std::make_shared<rt::Sprite>();
        setFrame(600, 100);
        sizes.clear();
        events.clear();
        rendering.clear();
    }

    // Redraws the frame without telling the matrix. A test that resizes the frame after start()
    // has to call updateSize() or another method that lays out before positions change.
    void setFrame(double w, double h) {
        // Without the clear, the old rectangle would still count in the bounds: going from 600 to
        // 200 wide would leave the frame 600 wide.
        frame->graphics().clear();
        frame->graphics().beginFill(0);
        frame->graphics().drawRect(0, 0, w, h);
    }

    // Leaves the matrix unstarted, with the listeners already attached, since start() sends its
    // first events before it returns.
    std::shared_ptr<ThumbMatrix> make(const std::string& thumbClass = "Thumb") {
        matrix = ThumbMatrix::create(thumbClass, frame, skins);
        stage->addChild(matrix);
        for (const char* type : {ThumbMatrix::THUMB_DISPLAYED, ThumbMatrix::THUMB_OVER, ThumbMatrix::THUMB_OUT,
                                 ThumbMatrix::THUMB_DOWN, ThumbMatrix::THUMB_CLICKED})
            matrix->on<DynamicEvent>(type, [this](DynamicEvent& e) {
                // A parameter that is no display object is logged as "?" and looked up as id -1,
                // which no entry of `sizes` uses.
                auto thumb = e.param.displayObject();
                events.push_back(e.type() + " " + (thumb ? thumb->field("id").toString() : "?"));
                // Thumbs given a size take it when they are first displayed, as the strip does.
                auto size = sizes.find(thumb ? thumb->field("id").toInteger() : -1);
                // The size is set inside the event, before the thumb gets its place, so the layout
                // works with the new width and height. A thumb that wraps is displayed twice and
                // sized twice; as the size is absolute, the second call changes nothing.
                if (e.type() == ThumbMatrix::THUMB_DISPLAYED && size != sizes.end())
                    matrix->setThumbSize(thumb, size->second.x, size->second.y);
            });
        // The number carried is how many thumbs take part in the layout, so the length of
        // `rendering` tells how often it was sent and its values tell the count.
        matrix->on<DynamicEvent>(ThumbMatrix::RENDERING,
                                 [this](DynamicEvent& e) { rendering.push_back(int(e.param.toNumber())); });
        return matrix;
    }
    // The parameters are moved into a fresh value here. A test that wants to see what start()
    // writes into them calls make() and matrix->start() itself.
    void start(rt::Value content, rt::ValueObject params, const std::string& thumbClass = "Thumb") {
        make(thumbClass);
        matrix->start(content, rt::Value(std::move(params)));
    }

    // at() throws on a bad index, so a wrong thumb count ends in a failed test and not in a read
    // past the end.
    ThumbMatrix::Thumb thumb(size_t i) const { return matrix->thumbs().at(i); }
    // Relative to the thumb container. On the stage, add containerAt(): a thumb at x 54 in a
    // container at 20 is seen at 74.
    rt::Point at(size_t i) const { return {thumb(i)->x(), thumb(i)->y()}; }
    rt::Point containerAt() const { return {matrix->thumbContainer()->x(), matrix->thumbContainer()->y()}; }
    // Advances virtual milliseconds. The waits in the tests are a little longer than the
    // animation, such as 100 + 210 for a glide of 300, because an animation ends on the first
    // frame after its time is up.
    static void wait(double ms) { rt::Scheduler::instance().advance(ms); }

    std::shared_ptr<rt::Stage> stage;
    std::unique_ptr<rt::InputInjector> input;
    std::shared_ptr<rt::ClassDomain> skins;
    std::shared_ptr<rt::Sprite> frame;
    std::shared_ptr<ThumbMatrix> matrix;
    std::map<int64_t, rt::Point> sizes;  // by id: the size set at "thumbDisplayed"
    std::vector<std::string> events;
    std::vector<int> rendering;
};

// A count mismatch returns from this helper before the loop can index past `expected`. It does not
// stop the calling test, which goes on with its next check.
void expectAt(const std::vector<rt::Point>& expected, const std::vector<ThumbMatrix::Thumb>& thumbs) {
    ASSERT_EQ(thumbs.size(), expected.size());
    for (size_t i = 0; i < thumbs.size(); ++i) {
        EXPECT_DOUBLE_EQ(thumbs[i]->x(), expected[i].x) << "thumb " << i;
        EXPECT_DOUBLE_EQ(thumbs[i]->y(), expected[i].y) << "thumb " << i;
    }
}

// The table rows fill these members by position, so the two with defaults have to stay last; a row
// that suits the defaults leaves them out.
struct LayoutCase {
    const char* name;
    double frameWidth, frameHeight;
    rt::ValueObject params;
    std::vector<rt::Point> sizes;  // per thumb, set at "thumbDisplayed"; none: the class's size
    std::vector<rt::Point> expected;
    // The container takes up the padding and the alignment, so in a left to right row the first
    // thumb can stay at x 0. Right to left it stands at the right edge and the thumbs run into
    // negative x.
    rt::Point container;
    const char* thumbClass = "Thumb";
    // Has to match the length of `expected`, or expectAt() stops at the count.
    int count = 5;
};

// Five 50 wide thumbs with spacing 4 take 5 * 50 + 4 * 4 = 266. Left aligned the container is at
// the padding, 20; centred in 600 it is at (600 - 266) / 2 = 167. Right to left adds the row
// width: 20 + 266 = 286 and 167 + 266 = 433. With wrapping, a 200 wide frame less 20 gives rows up
// to 180: thumbs at 0, 53 and 106 fit, but 159 + 50 = 209 does not, so the fourth goes to y 40 + 3
// = 43.
TEST_F(ThumbMatrixTest, LayoutTable) {
    const rt::Point w50{50, 40};
    // In the mixed sizes row, 146 + 100 passes 180, so the third thumb wraps and its own height
    // sets the step: 50 + 3 = 53. The fifth wraps with height 20, giving 53 + 20 + 3 = 76.
    // Vertical centring of 40 in 101 gives 30.5, and with the offset 5 the container is expected
    // on the whole pixel 36. For "ThumbnailBtn" the `bg` gives a step of 100 + 4, while the whole
    // thumb, widened by its caption, gives 140 + 4.
    const std::vector<LayoutCase> cases = {
        {"one row", 600, 100, {{"spacing", 4}, {"oneRow", true}, {"sizeRef", "bg"}}, {},
         {{0, 0}, {54, 0}, {108, 0}, {162, 0}, {216, 0}}, {20, 20}},
        {"one row right to left", 600, 100, {{"spacing", 4}, {"oneRow", true}, {"rtl", true}}, {},
         {{-50, 0}, {-104, 0}, {-158, 0}, {-212, 0}, {-266, 0}}, {286, 20}},
        {"centred", 600, 100, {{"spacing", 4}, {"oneRow", true}, {"align", "center"}}, {},
         {{0, 0}, {54, 0}, {108, 0}, {162, 0}, {216, 0}}, {167, 20}},
        {"centred right to left", 600, 100, {{"spacing", 4}, {"oneRow", true}, {"align", "center"}, {"rtl", true}},
         {}, {{-50, 0}, {-104, 0}, {-158, 0}, {-212, 0}, {-266, 0}}, {433, 20}},
        {"one row ignores the frame", 200, 100, {{"oneRow", true}}, {},
         {{0, 0}, {53, 0}, {106, 0}, {159, 0}, {212, 0}}, {20, 20}},
        {"rows wrap at the frame less the padding", 200, 100, {{"edgePadding", 20}}, {},
         {{0, 0}, {53, 0}, {106, 0}, {0, 43}, {53, 43}}, {20, 20}},
        {"rows right to left", 200, 100, {{"rtl", true}}, {},
         {{-50, 0}, {-103, 0}, {-156, 0}, {-50, 43}, {-103, 43}}, {176, 20}},
        {"spacing 0 counts as 3", 200, 100, {{"spacing", 0}, {"edgePadding", 0}}, {},
         {{0, 0}, {53, 0}, {106, 0}, {0, 43}, {53, 43}}, {20, 20}},
        {"mixed sizes: the thumb that wraps gives the row height", 200, 100, {{"sizeRef", "bg"}},
         {{80, 40}, {60, 40}, {100, 50}, {30, 40}, {90, 20}},
         {{0, 0}, {83, 0}, {0, 53}, {103, 53}, {0, 76}}, {20, 20}},
        {"a thumb wider than a row has a row of its own", 200, 100, {{"sizeRef", "bg"}},
         {w50, {190, 40}, w50, {250, 30}, w50},
         {{0, 0}, {0, 43}, {0, 86}, {0, 119}, {0, 152}}, {20, 20}},
        {"centred vertically with an offset", 600, 101, {{"vCenter", true}, {"vOffset", 5}}, {},
         {{0, 0}, {53, 0}, {106, 0}, {159, 0}, {212, 0}}, {20, 36}},
        {"the sizeRef child measures the thumb", 600, 100, {{"spacing", 4}, {"sizeRef", "bg"}}, {},
         {{0, 0}, {104, 0}, {208, 0}}, {20, 20}, "ThumbnailBtn", 3},
        {"without sizeRef the whole thumb counts", 600, 100, {{"spacing", 4}}, {},
         {{0, 0}, {144, 0}, {288, 0}}, {20, 20}, "ThumbnailBtn", 3},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per row keeps tweens, events and sizes of the row before out of this one.
        // It has to come before setFrame() and the filling of `sizes`, as it resets both.
        SetUp();
        setFrame(c.frameWidth, c.frameHeight);
        // Keys are thumb ids, which start() numbers from 0 in list order, so the position in the
        // row's list serves as the id.
        for (size_t i = 0; i < c.sizes.size(); ++i) sizes[int64_t(i)] = c.sizes[i];
        start(items(c.count), c.params, c.thumbClass);
        expectAt(c.expected, matrix->thumbs());
        EXPECT_EQ(containerAt().x, c.container.x);
        EXPECT_EQ(containerAt().y, c.container.y);
    }
}

TEST_F(ThumbMatrixTest, StartMakesOneThumbPerItemAndTellsOfEachPlacement) {
    std::vector<std::string> logged;
    // The callback stores into a local of the test by reference, so the matrix may log just while
    // that local lives.
    rt::ValueObject params{{"log", rt::Value(rt::ValueFunction([&](const rt::ValueArray& args) {
                               logged.push_back(args.at(0).toString());
                               return rt::Value();
                           }))}};
    setFrame(200, 100);
    rt::Value caller(params);
    make();
    matrix->start(items(4), caller);
    EXPECT_TRUE(matrix->started());
    EXPECT_EQ(logged, std::vector<std::string>{"contentLength 4"});
    // Reading through `caller` works because the value passed to start() shares its object with
    // this one.
    EXPECT_EQ(caller.get("spacing").toNumber(), 3);  // the defaults go into the caller's object
    EXPECT_EQ(caller.get("edgePadding").toNumber(), 20);
    ASSERT_EQ(matrix->thumbs().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(thumb(i)->field("id").toNumber(), i);
        EXPECT_EQ(thumb(i)->field("content").toString(), "page " + std::to_string(i));
        EXPECT_EQ(thumb(i)->parent(), matrix->thumbContainer());
    }
    EXPECT_EQ(matrix->thumbContainer()->parent(), matrix);
    // The fourth thumb does not fit the first row and is displayed again in the second.
    EXPECT_EQ(events, (std::vector<std::string>{"thumbDisplayed 0", "thumbDisplayed 1", "thumbDisplayed 2",
                                                "thumbDisplayed 3", "thumbDisplayed 3"}));
    // One event per thumb placed, each carrying the full count of 4. The fourth thumb's second
    // display adds no fifth entry.
    EXPECT_EQ(rendering, (std::vector<int>{4, 4, 4, 4}));
}

TEST_F(ThumbMatrixTest, AnEmptyListLaysOutNothing) {
    start(items(0), {});
    EXPECT_TRUE(matrix->thumbs().empty());
    // Even with nothing to place, start() reports once with 0, so a listener learns that the
    // layout is done. A later updateSize() without thumbs sends nothing more.
    EXPECT_EQ(rendering, std::vector<int>{0});
    matrix->updateSize();
    EXPECT_EQ(rendering, std::vector<int>{0});
    EXPECT_TRUE(events.empty());
}

TEST_F(ThumbMatrixTest, XmlItemsAreTheChildElements) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<pages><page n=\"1\">one</page><!-- note --><page n=\"2\"/></pages>"));
    make();
    // The comment node between the pages makes no thumb, so ids and indexes count elements and not
    // nodes.
    matrix->start(doc.child("pages"), rt::Value(rt::ValueObject{}));
    ASSERT_EQ(matrix->thumbs().size(), 2u);
    EXPECT_EQ(thumb(0)->field("content").toString(), "<page n=\"1\">one</page>");
    EXPECT_EQ(thumb(1)->field("content").toString(), "<page n=\"2\"/>");
    // The filter looks at the serialised element, attributes included, which is how an attribute
    // can select a page that has no text.
    matrix->search("n=\"2\"");
    ASSERT_EQ(matrix->window().size(), 1u);
    EXPECT_EQ(matrix->window()[0], thumb(1));
}

TEST_F(ThumbMatrixTest, ThumbsThatMoveFarGlideAndTheOthersJump) {
    setFrame(200, 100);
    start(items(5), {{"sizeRef", "bg"}});
    rendering.clear();

    // Thumb 0 keeps the place setThumbSize gave it (its target did not change); the next two
    // move by 5 and jump; the thumb that wraps is placed anew; the last one stays.
    matrix->scaleThumb(thumb(0), 55, 40);
    // Thumb 0 is at y 30 because setting a size centres it in the frame's height: (100 - 40) / 2.
    // The next ones follow its new width: 55 + 3 = 58, then 58 + 53 = 111. At 164 the fourth would
    // end at 214, past 180, so the second row stays.
    expectAt({{0, 30}, {58, 0}, {111, 0}, {0, 43}, {53, 43}}, matrix->thumbs());
    EXPECT_FALSE(rt::Tween::isTweening(thumb(1).get()));
    // Three reports for the two thumbs that jumped and the one that wrapped. Those that kept their
    // place send none.
    EXPECT_EQ(rendering, (std::vector<int>{5, 5, 5}));

    setFrame(400, 100);  // the second row joins the first: far
    rendering.clear();
    matrix->updateSize();
    EXPECT_TRUE(rt::Tween::isTweening(thumb(3).get()));
    EXPECT_TRUE(rt::Tween::isTweening(thumb(4).get()));
    EXPECT_FALSE(rt::Tween::isTweening(thumb(1).get()));
    // Thumbs that glide report while they move, not when the glide is set up, so nothing has
    // arrived yet.
    EXPECT_TRUE(rendering.empty());
    wait(100);
    // Partway from x 0 to 164 after 100 of the 300 ms.
    EXPECT_GT(thumb(3)->x(), 0);
    EXPECT_LT(thumb(3)->x(), 164);
    EXPECT_FALSE(rendering.empty());
    EXPECT_EQ(rendering.back(), 5);
    wait(210);
    expectAt({{0, 30}, {58, 0}, {111, 0}, {164, 0}, {217, 0}}, matrix->thumbs());
}

// Laying out again toward the same target must keep the running tween. Replacing it would restart
// its time, and repeated size updates could hold a thumb back from arriving.
TEST_F(ThumbMatrixTest, ASecondLayoutLeavesRunningGlidesAlone) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        SetUp();
        setFrame(200, 100);
        start(items(5), {{"rtl", rtl}});
        setFrame(400, 100);
        matrix->updateSize();
        const auto glides = rt::Tween::tweensOf(thumb(3).get());
        ASSERT_EQ(glides.size(), 1u);
        wait(100);
        matrix->updateSize();
        // The same tween objects are expected, not just the same number of them.
        EXPECT_EQ(rt::Tween::tweensOf(thumb(3).get()), glides);
        // 100 + 210 ms covers one glide begun at the first layout. A glide restarted by the second
        // one would not be finished yet.
        wait(210);
        // The fourth thumb goes to 3 * 53 = 159, or mirrored to -50 - 159 = -209.
        EXPECT_DOUBLE_EQ(at(3).x, rtl ? -209 : 159);
        EXPECT_DOUBLE_EQ(at(3).y, 0);
    }
}

TEST_F(ThumbMatrixTest, SetThumbSizeScalesByTheSizeRef) {
    start(items(3), {{"sizeRef", "bg"}, {"spacing", 4}}, "ThumbnailBtn");
    auto t = thumb(0);
    matrix->setThumbSize(t, 50, 50, true);
    // The scale comes from the `bg`, 100 x 80, and not from the wider thumb: 50 / 100 = 0.5 and 50
    // / 80 = 0.625.
    EXPECT_DOUBLE_EQ(t->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(t->scaleY(), 0.625);
    EXPECT_DOUBLE_EQ(t->y(), 25);  // (100 - 50) / 2
    EXPECT_DOUBLE_EQ(t->x(), 25);  // the centre stays
    // Last of three children, so the resized thumb is drawn over its neighbours.
    EXPECT_EQ(matrix->thumbContainer()->getChildIndex(*t), 2);
    // The width is measured on the `bg` with the thumb's scale applied: 100 * 0.5.
    EXPECT_DOUBLE_EQ(matrix->thumbWidth(*t), 50);

    // Without a sizeRef child the thumb's own size counts, also when it is scaled already.
    SetUp();
    start(items(1), {}, "PlainThumb");
    // The second pass asks for the same size on a thumb that is already scaled. The scale has to
    // stay 60 / 30 = 2 and 30 / 20 = 1.5 and must not multiply up.
    for (int i = 0; i < 2; ++i) {
        matrix->setThumbSize(thumb(0), 60, 30);
        EXPECT_DOUBLE_EQ(thumb(0)->scaleX(), 2);
        EXPECT_DOUBLE_EQ(thumb(0)->scaleY(), 1.5);
    }
    // A sprite the matrix did not make is refused with an error, not ignored.
    auto stranger = std::make_shared<rt::Sprite>();
    EXPECT_THROW(matrix->setThumbSize(stranger, 10, 10), rt::ArgumentError);
}

TEST_F(ThumbMatrixTest, HoverZoomsAboutTheCentreAndUndoPutsTheThumbBack) {
    start(items(3), {{"spacing", 4}, {"oneRow", true}});
    auto t = thumb(1);
    const int index = matrix->thumbContainer()->getChildIndex(*t);
    // The thumb is put in a wrapper placed at its centre and shifted back by half its size, so
    // scaling the wrapper zooms about the centre. Thumb 1 at 54, 0 gives a wrapper at 54 + 25 =
    // 79, 20 and a thumb at -25, -20 inside it.
    matrix->thumbHover(t, 75, 60);
    auto wrapper = t->parent();
    ASSERT_NE(wrapper, matrix->thumbContainer());
    EXPECT_EQ(wrapper->parent(), matrix->thumbContainer());
    EXPECT_EQ(matrix->thumbContainer()->getChildIndex(*wrapper), 2);  // in front
    EXPECT_DOUBLE_EQ(wrapper->x(), 79);
    EXPECT_DOUBLE_EQ(wrapper->y(), 20);
    EXPECT_DOUBLE_EQ(t->x(), -25);
    EXPECT_DOUBLE_EQ(t->y(), -20);
    // During a hover the position is the wrapper's, plus the container's 20. It therefore reports
    // the thumb's centre until the undo has finished.
    EXPECT_DOUBLE_EQ(matrix->getThumbPos(1), 79 + 20);
    wait(70);
    // At half of the 0.14 s a linear zoom to 75 / 50 = 1.5 would stand near 1.25, so this bound
    // tells the easing apart from it.
    EXPECT_GT(wrapper->scaleX(), 1.3);  // cubic ease-out
    EXPECT_LT(wrapper->scaleX(), 1.5);
    wait(110);  // the zoom ends at the first frame after 0.14 s
    EXPECT_DOUBLE_EQ(wrapper->scaleX(), 1.5);
    EXPECT_DOUBLE_EQ(wrapper->scaleY(), 1.5);

    matrix->undoHover(t);
    wait(70);
    // The wrapper stays until the shrinking ends, so code that looks at the parent right after
    // undoHover() still finds it.
    EXPECT_EQ(t->parent(), wrapper);
    wait(110);
    EXPECT_EQ(t->parent(), matrix->thumbContainer());
    EXPECT_EQ(wrapper->parent(), nullptr);
    EXPECT_EQ(matrix->thumbContainer()->numChildren(), 3);
    // The old child index is restored along with the place, which keeps the drawing order as it
    // was before the hover.
    EXPECT_EQ(matrix->thumbContainer()->getChildIndex(*t), index);
    EXPECT_DOUBLE_EQ(t->x(), 54);
    EXPECT_DOUBLE_EQ(t->y(), 0);
    EXPECT_DOUBLE_EQ(matrix->getThumbPos(1), 54 + 20);
    matrix->undoHover(t);  // no wrapper: nothing
    wait(200);
    EXPECT_EQ(t->parent(), matrix->thumbContainer());
    EXPECT_THROW(matrix->getThumbPos(3), rt::RangeError);
}

TEST_F(ThumbMatrixTest, HoverAgainBeforeTheUndoEndsKeepsTheNewZoom) {
    start(items(3), {{"spacing", 4}, {"oneRow", true}});
    auto t = thumb(0);
    matrix->thumbHover(t, 100, 80);
    wait(200);
    matrix->undoHover(t);
    // Stops in the middle of the 0.14 s undo, while the thumb is still in its wrapper.
    wait(50);
    matrix->thumbHover(t, 100, 80);  // the first thumb at x 0: its place is still known
    auto wrapper = t->parent();
    EXPECT_DOUBLE_EQ(wrapper->x(), 25);
    EXPECT_DOUBLE_EQ(wrapper->y(), 20);
    // Long enough for the interrupted undo to have ended. If its completion still ran, it would
    // take the thumb out of the new zoom.
    wait(300);
    EXPECT_EQ(t->parent(), wrapper);
    EXPECT_EQ(wrapper->parent(), matrix->thumbContainer());
    EXPECT_DOUBLE_EQ(wrapper->scaleX(), 2);
    EXPECT_EQ(matrix->thumbContainer()->numChildren(), 3);  // two thumbs and one wrapper

    matrix->thumbHover(t, 50, 40);  // straight from one zoom to the next
    // A direct second hover swaps in a new wrapper and drops the old one, so wrappers do not nest
    // or pile up in the container.
    EXPECT_EQ(wrapper->parent(), nullptr);
    EXPECT_EQ(matrix->thumbContainer()->numChildren(), 3);
    matrix->undoHover(t);
    wait(200);
    EXPECT_EQ(t->parent(), matrix->thumbContainer());
    EXPECT_DOUBLE_EQ(t->x(), 0);
    EXPECT_DOUBLE_EQ(t->y(), 0);

    // After a thumb has moved, its next hover starts from where it stands now.
    matrix->thumbHover(thumb(1), 50, 40);
    matrix->undoHover(thumb(1));
    wait(200);
    // Widening thumb 0 to 70 pushes thumb 1 from 54 to 70 + 4 = 74. A home position remembered
    // from the earlier hover would put it back at 54 after the next undo.
    matrix->scaleThumb(thumb(0), 70, 40);
    wait(400);
    ASSERT_DOUBLE_EQ(thumb(1)->x(), 74);
    matrix->thumbHover(thumb(1), 50, 40);
    matrix->undoHover(thumb(1));
    wait(200);
    EXPECT_DOUBLE_EQ(thumb(1)->x(), 74);
    EXPECT_THROW(matrix->thumbHover(std::make_shared<rt::Sprite>(), 1, 1), rt::ArgumentError);
}

TEST_F(ThumbMatrixTest, PointerEventsOfTheThumbsThroughTheStage) {
    start(items(2), {{"spacing", 4}, {"oneRow", true}});  // thumbs at 20 and 74, y 20 on the stage
    // Drops the "thumbDisplayed" entries from start(), leaving just what the pointer causes.
    events.clear();
    // Stage 30, 50 is 10, 30 in the first thumb, which is on its `bg` but clear of the badge. The
    // badge begins at stage 55, 25.
    input->move(30, 50);
    input->move(60, 30);  // onto the badge: out of bg, over the badge
    input->press(60, 30);
    input->release(60, 30);
    input->move(100, 30);  // the second thumb
    input->move(300, 300);
    // Crossing from one part of a thumb to another sends an out and an over for the same thumb. A
    // listener that starts a hover on these events must cope with the pair.
    EXPECT_EQ(events, (std::vector<std::string>{"thumbOver 0", "thumbOut 0", "thumbOver 0", "thumbDown 0",
                                                "thumbClicked 0", "thumbOut 0", "thumbOver 1", "thumbOut 1"}));
}

TEST_F(ThumbMatrixTest, AlignLaysOutAgain) {
    make();
    EXPECT_EQ(matrix->align(), std::nullopt);
    // The value is kept for align() to return, but start() replaces the parameters and the
    // alignment with them.
    matrix->setAlign("center");  // before start: nothing to lay out
    EXPECT_EQ(matrix->align(), "center");
    matrix->start(items(5), rt::Value(rt::ValueObject{{"spacing", 4}, {"oneRow", true}}));
    EXPECT_EQ(matrix->align(), std::nullopt);  // start took the caller's parameters
    EXPECT_EQ(containerAt().x, 20);
    matrix->setAlign("center");
    EXPECT_EQ(matrix->align(), "center");
    EXPECT_EQ(containerAt().x, 167);
    matrix->setAlign("right");
    // "right" is not kept: it reads back as "left" and lays out at the padding.
    EXPECT_EQ(matrix->align(), "left");
    EXPECT_EQ(containerAt().x, 20);
}

TEST_F(ThumbMatrixTest, SearchFiltersByTheItemText) {
    const rt::Value fruit(rt::ValueArray{"apple", "banana", "cherry", "apricot"});
    // 60 x 48 is 1.2 times the `bg`, so a thumb that comes back at its natural scale of 1 instead
    // of its set size would be noticed.
    sizes = {{0, {60, 48}}, {1, {60, 48}}, {2, {60, 48}}, {3, {60, 48}}};
    start(fruit, {{"sizeRef", "bg"}});
    matrix->search("ap");
    // window() holds the hits in list order, while thumbs() keeps all four. Thumbs filtered out
    // are shrunk, not removed, so their indexes stay valid.
    ASSERT_EQ(matrix->window().size(), 2u);
    EXPECT_EQ(matrix->window()[0], thumb(0));
    EXPECT_EQ(matrix->window()[1], thumb(3));
    EXPECT_EQ(matrix->thumbs().size(), 4u);
    wait(400);
    EXPECT_DOUBLE_EQ(thumb(1)->scaleX(), 0);
    EXPECT_DOUBLE_EQ(thumb(2)->scaleY(), 0);
    EXPECT_DOUBLE_EQ(thumb(3)->scaleX(), 1.2);
    // The apricot takes the second slot, 60 + 3, as the two fruits between take no room in the
    // layout.
    EXPECT_DOUBLE_EQ(at(3).x, 63);  // next to the apple

    rendering.clear();
    matrix->search("AP");  // case-sensitive: no hits
    wait(400);
    EXPECT_TRUE(matrix->window().empty());
    EXPECT_EQ(rendering.back(), 0);

    // An empty search brings the whole list back. The thumbs have to regain 1.2 from a scale of 0,
    // so the set size must be remembered apart from the current scale.
    matrix->search("");
    wait(600);  // they grow back over 0.2 s and the last layout's glides take 0.3 s
    EXPECT_EQ(matrix->window().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(thumb(i)->scaleX(), 1.2) << i;  // back at their size
    expectAt({{0, 0}, {63, 0}, {126, 0}, {189, 0}}, matrix->thumbs());
}

TEST_F(ThumbMatrixTest, KillAddThumbAndTheNextSlot) {
    setFrame(200, 100);
    std::vector<std::string> logged;
    start(items(4), {{"log", rt::Value(rt::ValueFunction([&](const rt::ValueArray& args) {
                          logged.push_back(args.at(0).toString());
                          return rt::Value();
                      }))}});
    // False asks for the x of the next free slot, true for its y. Four thumbs leave the last at 0,
    // 43, so the next is at 50 + 3.
    EXPECT_EQ(matrix->getLatestSlot(false), 53);  // after the fourth, at (0, 43)
    EXPECT_EQ(matrix->getLatestSlot(true), 43);

    auto killed = thumb(1);
    // The thumb leaves thumbs() at once, but its clip shrinks over time while the others glide
    // into the gap. `killed` keeps it reachable for the check after the wait.
    matrix->kill(killed);
    EXPECT_EQ(matrix->thumbs().size(), 3u);
    wait(500);
    EXPECT_DOUBLE_EQ(killed->scaleX(), 0);
    expectAt({{0, 0}, {53, 0}, {106, 0}}, matrix->thumbs());  // the others closed up
    EXPECT_EQ(matrix->getLatestSlot(false), 0);                // 159 + 50 passes 180
    EXPECT_EQ(matrix->getLatestSlot(true), 43);

    events.clear();
    rendering.clear();
    logged.clear();
    matrix->addThumb("extra");
    ASSERT_EQ(matrix->thumbs().size(), 4u);
    auto added = matrix->thumbs().back();
    // The new id is the thumb's index in thumbs(), 3, and not the next number after the ids given
    // by start().
    EXPECT_EQ(added->field("id").toNumber(), 3);
    EXPECT_EQ(added->field("content").toString(), "extra");
    EXPECT_EQ(at(3).x, 0);
    EXPECT_EQ(at(3).y, 43);
    EXPECT_EQ(events, std::vector<std::string>{"thumbDisplayed 3"});
    EXPECT_EQ(logged, std::vector<std::string>{"0  180"});
    EXPECT_EQ(rendering, std::vector<int>{3});
    // With the container at 20, 20 the added thumb covers stage x 20 to 70 and y 63 to 103. The
    // click shows that its pointer listeners were attached too.
    input->click(25, 85);
    EXPECT_EQ(events.back(), "thumbClicked 3");

    SetUp();
    start(items(2), {{"rtl", true}, {"oneRow", true}});
    // Right to left the slot is the left edge of the next thumb: -103 - 50 - 3 = -156.
    EXPECT_EQ(matrix->getLatestSlot(false), -156);  // left of the second at -103
    matrix->addThumb("third");  // in the first row: a layout follows
    expectAt({{-50, 0}, {-103, 0}, {-156, 0}}, matrix->thumbs());
    // The container moves right as the row grows: 3 * 50 + 2 * 3 = 156, plus the padding 20.
    EXPECT_EQ(containerAt().x, 176);
}

TEST_F(ThumbMatrixTest, KillAllDropsTheThumbsAndTheContainer) {
    setFrame(200, 100);
    start(items(5), {});
    auto oldContainer = matrix->thumbContainer();
    auto moving = thumb(3);
    setFrame(400, 100);
    matrix->updateSize();
    // A glide has to be running here, or the check after killAll() that it was stopped would prove
    // nothing.
    ASSERT_TRUE(rt::Tween::isTweening(moving.get()));
    matrix->killAll();
    EXPECT_TRUE(matrix->thumbs().empty());
    EXPECT_TRUE(matrix->window().empty());
    EXPECT_EQ(oldContainer->parent(), nullptr);
    EXPECT_EQ(oldContainer->numChildren(), 0);
    EXPECT_FALSE(rt::Tween::isTweening(moving.get()));
    // A new container is ready at once but stays off the display list until the next start() adds
    // it.
    EXPECT_NE(matrix->thumbContainer(), oldContainer);
    EXPECT_EQ(matrix->thumbContainer()->parent(), nullptr);
    matrix->updateSize();  // no thumbs: nothing

    events.clear();
    matrix->start(items(2), rt::Value(rt::ValueObject{}));
    EXPECT_EQ(matrix->thumbContainer()->parent(), matrix);
    EXPECT_EQ(matrix->thumbs().size(), 2u);
    // Numbering starts again from 0 after killAll().
    EXPECT_EQ(thumb(1)->field("id").toNumber(), 1);
    // Thumb 1 is at 53 in the new container, so it covers stage x 73 to 123 and y 20 to 60.
    input->click(80, 40);
    EXPECT_EQ(events.back(), "thumbClicked 1");
}

TEST_F(ThumbMatrixTest, ClearFreesTheLoadedPictures) {
    start(items(2), {{"sizeRef", "bg"}}, "ThumbnailBtn");
    auto loader = std::make_shared<rt::Loader>();
    loader->options().baseDirectory = widgets::test::fixtures().string();
    loader->load(rt::URLRequest("modules/skin/art/icon.png"));
    auto image = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(thumb(0)->getChildByName("image"));
    ASSERT_NE(image, nullptr);
    image->addChild(loader);
    // Loading runs in real time, which the virtual clock does not move, so this wait has a
    // wall-clock limit. If it runs out, the null check on the picture below fails the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!loader->content() && std::chrono::steady_clock::now() < deadline) {
        rt::Scheduler::instance().waitForWork(5);
        rt::Scheduler::instance().runPending();
    }
    auto picture = std::dynamic_pointer_cast<rt::Bitmap>(loader->content());
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->bitmapData()->disposed());

    // A copy of the pointer, because clear() empties thumbs() and thumb(0) would then throw.
    const ThumbMatrix::Thumb first = thumb(0);
    const rt::Point centre = first->localToGlobal({first->width() / 2, first->height() / 2});
    // Shows that this point does hit the thumb, so the silence after clear() comes from the
    // removed listeners and not from a missed click.
    input->click(centre.x, centre.y);
    ASSERT_EQ(events.back(), "thumbClicked 0");

    matrix->clear();
    EXPECT_TRUE(picture->bitmapData()->disposed());
    EXPECT_TRUE(matrix->thumbs().empty());
    // Unlike killAll(), clear() keeps the container and its children on the stage.
    EXPECT_EQ(matrix->thumbContainer()->numChildren(), 2);  // the clips stay
    events.clear();
    input->click(centre.x, centre.y);
    EXPECT_TRUE(events.empty()) << "a forgotten thumb reports nothing";
    for (const char* type : {rt::MouseEvent::MOUSE_OVER, rt::MouseEvent::MOUSE_OUT, rt::MouseEvent::MOUSE_DOWN,
                             rt::MouseEvent::CLICK})
        EXPECT_FALSE(first->hasEventListener(type)) << type;
}

// The class is tried out when the matrix is created, so a bad name shows up there and not at the
// first start().
TEST_F(ThumbMatrixTest, AThumbClassThatCannotBeMadeFailsAtConstruction) {
    for (const char* name : {"NoSuchThumb", "Shape", ""}) {
        SCOPED_TRACE(name);
        try {
            ThumbMatrix::create(name, frame, skins);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The message must carry the name in quotes, so the reader of the error can tell which
            // class was asked for.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + name + "\""), std::string::npos) << e.what();
        }
    }
    // Here the class exists but its factory throws. That failure has to come out of create() as
    // well.
    skins->define("Broken", []() -> std::shared_ptr<rt::DisplayObject> { throw std::runtime_error("no art"); });
    EXPECT_THROW(ThumbMatrix::create("Broken", frame, skins), std::runtime_error);
    EXPECT_THROW(ThumbMatrix::create("Thumb", nullptr, skins), rt::ArgumentError);
    EXPECT_NO_THROW(ThumbMatrix::create("Sprite", frame));  // the system domain's classes serve
    make();
    // Creation cannot check the content, so a value that is not a list is refused by start().
    EXPECT_THROW(matrix->start(rt::Value("not a list")), rt::ArgumentError);
}

}  // namespace
