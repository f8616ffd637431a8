/*
 * Pins down the results of the static helpers in lib::Func, from loose search and number texts to
 * drawing, tinting, snapshots and the conversion of points and scales between display objects.
 * There is no fixture: a test that needs a display tree builds its own. Drawing is mostly judged
 * by reading pixels as 0xAARRGGBB, either from Func::getBitmap, which leaves out the object's own
 * position and tint, or through snapshotOfParent, which counts them.
 */
#include "library/Func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/events/Event.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/text/TextField.h"

namespace {

using lib::Func;

std::shared_ptr<rt::Shape> box(double w, double h, uint32_t rgb = 0xFF0000, double x = 0, double y = 0) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics().beginFill(rgb);
    s->graphics().drawRect(x, y, w, h);
    s->graphics().endFill();
    return s;
}

// A container drawn as the renderer shows it, so that the child's own transform and tint count.
std::shared_ptr<rt::BitmapData> snapshotOfParent(const std::shared_ptr<rt::DisplayObject>& child, int w, int h) {
    // draw leaves out the transform of the object it is given, so the child goes into a plain
    // holder. The bitmap starts fully transparent, so a pixel of 0 means that nothing was drawn
    // there.
    auto holder = std::make_shared<rt::Sprite>();
    holder->addChild(child);
    auto data = std::make_shared<rt::BitmapData>(w, h, true, 0);
    data->draw(*holder);
    return data;
}

TEST(FuncTest, ArrayContainsFindsTheFirstLooselyEqualElement) {
    const rt::Value shared = rt::Value::object();
    struct Case {
        rt::ValueArray list;
        rt::Value value;
        std::optional<size_t> index;
    };
    // A number matches the same number as text, and the first of two equal entries wins, so {1, 7,
    // 7} with "7" gives 1. Objects match by identity: two empty objects differ. A default Value
    // matches the null at index 1 but not the 0 before it.
    const std::vector<Case> cases = {
        {{7, 8}, 7, 0},
        {{7, 8}, 8, 1},
        {{7, 8}, 9, std::nullopt},
        {{"7", 8}, 7, 0},
        {{1, 7, 7}, "7", 1},
        {{rt::Value::object(), shared}, shared, 1},
        {{rt::Value::object()}, rt::Value::object(), std::nullopt},
        {{0, nullptr}, rt::Value(), 1},
        {{}, 0, std::nullopt},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Func::arrayContains(cases[i].list, cases[i].value), cases[i].index) << "case " << i;
}

TEST(FuncTest, DigitsAndZeroPadding) {
    struct Digits {
        double n, count;
    };
    // Only whole digits count: 99.9 gives 2 and 0.5 gives 1. The sign does not matter for -9, yet
    // -10 gives NaN.
    for (const Digits d : std::vector<Digits>{{9, 1}, {10, 2}, {1000, 4}, {-9, 1}, {0, 1}, {0.5, 1}, {99.9, 2}, {12345, 5}})
        EXPECT_EQ(Func::noOfDigits(d.n), d.count) << d.n;
    EXPECT_TRUE(std::isnan(Func::noOfDigits(-10)));

    struct Padding {
        double n;
        int digits;
        const char* text;
    };
    // Zeros fill up the whole part only, so 2.5 to 3 digits becomes 002.5. A number that is long
    // enough stays as it is, and so do -20 and NaN.
    for (const Padding p : std::vector<Padding>{{5, 2, "05"}, {100, 2, "100"}, {0, 2, "00"}, {7, 3, "007"}, {42, 0, "42"},
                                                 {2.5, 3, "002.5"}, {-20, 4, "-20"}, {NAN, 3, "NaN"}})
        EXPECT_EQ(Func::zeroCorrection(p.n, p.digits), p.text) << p.n << " to " << p.digits;
}

TEST(FuncTest, OddEvenAndAngles) {
    EXPECT_EQ(Func::isOdd(3), 1);
    // The result is the signed remainder of a division by 2, not a bool: -3 gives -1 and 2.5 gives
    // 0.5, so a caller that compares with 1 misses both.
    EXPECT_EQ(Func::isOdd(-3), -1);
    EXPECT_EQ(Func::isOdd(4), 0);
    EXPECT_EQ(Func::isOdd(2.5), 0.5);
    EXPECT_TRUE(Func::isEven(-2));
    EXPECT_FALSE(Func::isEven(7));
    EXPECT_DOUBLE_EQ(Func::degreesToRadians(180), std::numbers::pi);
    EXPECT_DOUBLE_EQ(Func::radiansToDegrees(std::numbers::pi / 2), 90);
}

TEST(FuncTest, RandomStringsUseLettersAToYAndDigits) {
    EXPECT_EQ(Func::getRandomString(0), "");
    EXPECT_EQ(Func::getRandomString(6).size(), 6u);
    // If 25 letters share 70 percent evenly and 10 digits share 30, each character is expected 140
    // to 150 times in 5000, so a missing range end means wrong bounds, not bad luck.
    const std::string many = Func::getRandomString(5000);
    std::set<char> seen(many.begin(), many.end());
    for (char c : seen) EXPECT_TRUE((c >= 'a' && c <= 'y') || (c >= '0' && c <= '9')) << c;
    // Both ends of both ranges occur, and letters outnumber digits about 7 to 3.
    for (char c : {'a', 'y', '0', '9'}) EXPECT_TRUE(seen.count(c)) << c;
    // Digits come before letters in ASCII, so one comparison is enough after the range check
    // above. The share's standard deviation is about 0.0065 here, so a fair draw stays well within
    // 0.04.
    const auto digits = std::count_if(many.begin(), many.end(), [](char c) { return c <= '9'; });
    EXPECT_NEAR(double(digits) / 5000, 0.3, 0.04);
}

TEST(FuncTest, CapitalCaseChangesOnlyTheFirstCharacter) {
    EXPECT_EQ(Func::toCapitalCase(""), "");
    EXPECT_EQ(Func::toCapitalCase("hello World"), "Hello World");
    // The é takes two bytes in UTF-8, so a whole character has to be read, not one byte. Digits
    // and Arabic letters have no capital form and come back unchanged.
    EXPECT_EQ(Func::toCapitalCase("élan"), "Élan");
    EXPECT_EQ(Func::toCapitalCase("1abc"), "1abc");
    EXPECT_EQ(Func::toCapitalCase("عربي"), "عربي");
}

TEST(FuncTest, CloneSharesNothingWithTheSource) {
    rt::Value source = rt::ValueObject{{"pages", rt::ValueArray{1, 2, rt::ValueObject{{"n", 3}}}}, {"title", "x"}};
    rt::Value copy = Func::clone(source);
    // One change at each depth: the nested array, the object inside it, and the outer object. A
    // copy that shared any of these levels would show the change in the source.
    copy.get("pages").push(4);
    copy.get("pages").at(2).set("n", 30);
    copy.set("title", "y");
    EXPECT_EQ(source.get("pages").length(), 3u);
    EXPECT_EQ(source.get("pages").at(2).get("n").toNumber(), 3);
    EXPECT_EQ(source.get("title").toString(), "x");
    EXPECT_EQ(copy.get("pages").length(), 4u);
}

TEST(FuncTest, GetClassLooksInTheGivenDomainOrTheSystemDomain) {
    auto domain = std::make_shared<rt::ClassDomain>(nullptr);
    domain->define("skin.Thumb", [] { return std::make_shared<rt::Sprite>(); });
    auto found = Func::getClass("skin.Thumb", domain);
    ASSERT_TRUE(found);
    EXPECT_TRUE(std::dynamic_pointer_cast<rt::Sprite>(found()));
    EXPECT_FALSE(Func::getClass("skin.Missing", domain));
    // A domain without the system domain above it does not fall back to it.
    EXPECT_FALSE(Func::getClass("MovieClip", domain));
    EXPECT_TRUE(Func::getClass("MovieClip"));
    // The define above reached only the local domain, so the system domain still lacks the name.
    EXPECT_FALSE(Func::getClass("skin.Thumb"));
}

TEST(FuncTest, RemoveChildrenGoesFrontToBackAndIgnoresNothing) {
    auto parent = std::make_shared<rt::Sprite>();
    std::vector<std::string> removed;
    for (const char* name : {"A", "B", "C"}) {
        auto child = std::make_shared<rt::Sprite>();
        child->setName(name);
        // The listener runs as its child leaves, so the list records the order of removal. The
        // child added last lies in front and goes first: C, B, A.
        child->addEventListener(rt::Event::REMOVED, [&removed, name](rt::Event&) { removed.push_back(name); });
        parent->addChild(child);
    }
    Func::removeChildren(parent);
    EXPECT_EQ(removed, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(parent->numChildren(), 0);
    Func::removeChildren(nullptr);
}

TEST(FuncTest, RemoveMoviefExistsRemovesFromTheParentOnly) {
    auto parent = std::make_shared<rt::Sprite>();
    auto child = parent->addChild(std::make_shared<rt::Sprite>());
    Func::removeMoviefExists(child);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(parent->numChildren(), 0);
    // By now the child has no parent; this call and the one with null must pass without effect.
    Func::removeMoviefExists(child);
    Func::removeMoviefExists(nullptr);
}

TEST(FuncTest, NewSquareFillsFiftyByFiftyWithDefaultsForUnsetOptions) {
    auto plain = Func::newSquare();
    const rt::Rectangle bounds = plain->getBounds(plain.get());
    EXPECT_EQ(bounds.x, 0);
    EXPECT_EQ(bounds.y, 0);
    EXPECT_EQ(bounds.width, 50);
    EXPECT_EQ(bounds.height, 50);
    EXPECT_EQ(plain->parent(), nullptr);
    EXPECT_EQ(Func::getBitmap(*plain)->bitmapData()->getPixel32(25, 25), 0xFF000000u);

    // A null strokeColor counts as unset. Half alpha comes out near 128 of 255, and the tolerance
    // of 2 allows for rounding.
    auto green = Func::newSquare(rt::ValueObject{{"fillColor", 0x00FF00}, {"alpha", 0.5}, {"strokeColor", nullptr}});
    const uint32_t p = Func::getBitmap(*green)->bitmapData()->getPixel32(25, 25);
    EXPECT_NEAR(double(p >> 24), 128, 2);
    EXPECT_EQ(p & 0xFFFFFF, 0x00FF00u);
}

TEST(FuncTest, InvisibleSquareStillTakesPresses) {
    auto veil = Func::newSquare(rt::ValueObject{{"alpha", 0}});
    EXPECT_EQ(Func::getBitmap(*veil)->bitmapData()->getPixel32(25, 25) >> 24, 0u);
    EXPECT_TRUE(veil->hitTestPoint(25, 25, true));
}

TEST(FuncTest, SquareOutlineKeepsItsThicknessWhenScaled) {
    auto outline = Func::newSquare(rt::ValueObject{{"alpha", 0}, {"stroke", 2}, {"strokeColor", 0xFF0000}});
    outline->setScaleX(4);
    outline->setScaleY(4);
    outline->setX(10);
    outline->setY(10);
    // The 50 px square at scale 4 spans 10 to 210. Its 2 px line lies across the edge at x 10 and
    // covers 9 to 11; scaled as well, it would be 8 px thick and colour x 13. The centre at 110
    // shows only the invisible fill.
    auto data = snapshotOfParent(outline, 230, 230);
    EXPECT_EQ(data->getPixel32(10, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_GT(data->getPixel32(10, 100) >> 24, 0x80u);
    EXPECT_EQ(data->getPixel32(13, 100) >> 24, 0u) << "a scaled line would reach 4 px inwards";
    EXPECT_EQ(data->getPixel32(110, 110) >> 24, 0u);
}

TEST(FuncTest, ColorizeTintsFlatAndResetsAlpha) {
    auto shape = box(20, 20, 0xFF0000);
    shape->setAlpha(0.5);
    // Without an alpha argument the object becomes opaque: the 0.5 set before is overwritten with
    // 1, so the pixel is solid blue with no red left.
    Func::colorize(*shape, 0x0000FF);
    EXPECT_EQ(shape->alpha(), 1);
    EXPECT_EQ(snapshotOfParent(shape, 20, 20)->getPixel32(10, 10), 0xFF0000FFu);

    Func::colorize(*shape, 0x00FF00, 0.25);
    EXPECT_EQ(shape->alpha(), 0.25);
    rt::ColorTransform expected;
    expected.setColor(0x00FF00);
    EXPECT_EQ(shape->colorTransform(), expected);
}

TEST(FuncTest, ColorizeSetsATextFieldsColourAndLeavesItsAlpha) {
    rt::TextField field;
    field.setAlpha(0.3);
    // A text field takes the colour as its text colour, not as a colour transform, and the alpha
    // argument of 1 is ignored.
    Func::colorize(field, 0x123456, 1);
    EXPECT_EQ(field.textColor(), 0x123456u);
    EXPECT_EQ(field.alpha(), 0.3);
    EXPECT_TRUE(field.colorTransform().isIdentity());
}

TEST(FuncTest, GetBitmapSnapshotsOwnContentFromTheOrigin) {
    auto shape = box(30, 20, 0xFF0000);
    shape->graphics().beginFill(0x0000FF);
    shape->graphics().drawRect(-10, 0, 10, 20);  // left of the origin: cut off
    shape->graphics().endFill();
    // Position, alpha, tint and the holder's scale of 3 must all stay out of the snapshot: the
    // pixel at 5,10 is still opaque red.
    shape->setX(40);
    shape->setAlpha(0.2);
    rt::ColorTransform green;
    green.setColor(0x00FF00);
    shape->setColorTransform(green);
    auto holder = std::make_shared<rt::Sprite>();
    holder->setScaleX(3);
    holder->addChild(shape);

    auto bitmap = Func::getBitmap(*shape);
    EXPECT_EQ(bitmap->bitmapData()->width(), 40);  // displayed width, the cut-off part included
    EXPECT_EQ(bitmap->bitmapData()->height(), 20);
    EXPECT_TRUE(bitmap->smoothing());
    EXPECT_EQ(bitmap->parent(), nullptr);
    EXPECT_EQ(bitmap->x(), 0);
    EXPECT_EQ(bitmap->bitmapData()->getPixel32(5, 10), 0xFFFF0000u);
    // The drawing spans -10 to 30, which makes the bitmap 40 wide, but it is drawn from the
    // origin: columns 0 to 29 are red and 30 to 39 stay empty.
    EXPECT_EQ(bitmap->bitmapData()->getPixel32(35, 10), 0u);
    EXPECT_EQ(shape->parent(), holder);
}

TEST(FuncTest, GetBitmapRoundsTheSizeAndDrawsAtTheInverseScale) {
    auto shape = box(10.5, 10.4);
    auto bitmap = Func::getBitmap(*shape);
    EXPECT_EQ(bitmap->bitmapData()->width(), 11);
    EXPECT_EQ(bitmap->bitmapData()->height(), 10);

    auto scaled = box(20, 20);
    scaled->setScaleX(2);
    scaled->setScaleY(2);
    // Scale 2 makes the displayed size 40, while the content is drawn at 1/2, so the 20 px box
    // fills only pixels 0 to 9.
    auto data = Func::getBitmap(*scaled)->bitmapData();
    EXPECT_EQ(data->width(), 40);
    EXPECT_EQ(data->getPixel32(5, 5), 0xFFFF0000u);
    EXPECT_EQ(data->getPixel32(15, 15), 0u) << "content is drawn at half size";
}

TEST(FuncTest, GetBitmapOfAnEmptyOrOversizedObjectThrowsSnapshotError) {
    struct Case {
        double w, h;
    };
    // The first three round to 0 on at least one side, as 0.4 and 0.49 both give 0. The last two
    // are too large: one is 9000 long, the other has 25 million pixels.
    for (const Case c : std::vector<Case>{{0, 0}, {0.4, 30}, {30, 0.49}, {9000, 10}, {5000, 5000}}) {
        auto shape = c.w * c.h > 0 ? box(c.w, c.h) : std::make_shared<rt::Shape>();
        try {
            Func::getBitmap(*shape);
            ADD_FAILURE() << c.w << " x " << c.h << " made a bitmap";
        } catch (const lib::SnapshotError& e) {
            // The error carries the rounded size, which is the size that was refused.
            EXPECT_EQ(e.width, rt::roundHalfUp(c.w));
            EXPECT_EQ(e.height, rt::roundHalfUp(c.h));
            EXPECT_NE(std::string(e.what()).find("cannot snapshot"), std::string::npos);
        }
    }
    // Callers that catch the platform's ArgumentError catch it too.
    EXPECT_THROW(Func::getBitmap(rt::Shape()), rt::ArgumentError);
}

TEST(FuncTest, ConvertToBitmapReplacesTheChildrenAndKeepsOwnDrawing) {
    auto clip = std::make_shared<rt::Sprite>();
    clip->graphics().beginFill(0x0000FF);
    clip->graphics().drawRect(0, 0, 10, 10);
    clip->graphics().endFill();
    // This child covers 10 to 30 both ways, outside the clip's own blue 0 to 10, so red at 25,25
    // can only come from the child.
    clip->addChild(box(20, 20, 0xFF0000, 10, 10));
    clip->addChild(box(5, 5));

    auto bitmap = Func::convertToBitmap(clip, false);
    ASSERT_EQ(clip->numChildren(), 1);
    EXPECT_EQ(clip->getChildAt(0), bitmap);
    EXPECT_FALSE(bitmap->cacheAsBitmap());
    EXPECT_FALSE(clip->graphics().empty());
    EXPECT_EQ(bitmap->bitmapData()->getPixel32(25, 25), 0xFFFF0000u);


    auto cached = std::make_shared<rt::Sprite>();
    cached->addChild(box(5, 5));
    EXPECT_TRUE(Func::convertToBitmap(cached)->cacheAsBitmap());
}

TEST(FuncTest, ConvertToBitmapThatCannotSnapshotLeavesTheChildrenShowing) {
    auto clip = std::make_shared<rt::Sprite>();
    // 9000 px is too wide for a snapshot. The snapshot has to succeed before any child is removed;
    // the other order would leave the clip empty after the throw.
    auto child = clip->addChild(box(9000, 4));
    EXPECT_THROW(Func::convertToBitmap(clip), lib::SnapshotError);
    ASSERT_EQ(clip->numChildren(), 1);
    EXPECT_EQ(clip->getChildAt(0), child);
}

TEST(FuncTest, DisposedBitmapStaysInPlaceEmpty) {
    auto holder = std::make_shared<rt::Sprite>();
    auto bitmap = Func::getBitmap(*box(10, 10));
    holder->addChild(bitmap);
    holder->addChild(box(4, 4, 0x00FF00));
    Func::disposeIfExists(bitmap);
    EXPECT_EQ(bitmap->parent(), holder);
    ASSERT_TRUE(bitmap->bitmapData());
    EXPECT_TRUE(bitmap->bitmapData()->disposed());
    // A disposed bitmap keeps its parent and its data object but measures 0, so the holder shrinks
    // to the 4 px of the other box.
    EXPECT_EQ(bitmap->width(), 0);
    EXPECT_EQ(holder->width(), 4);
    // Drawing the parent still works and shows only the other child.
    auto data = Func::getBitmap(*holder)->bitmapData();
    EXPECT_EQ(data->getPixel32(2, 2), 0xFF00FF00u);

    // A second disposal, null and a bitmap that has no data are all accepted.
    Func::disposeIfExists(bitmap);
    Func::disposeIfExists(nullptr);
    Func::disposeIfExists(std::make_shared<rt::Bitmap>());
}

TEST(FuncTest, GetPointConvertsThroughStageCoordinates) {
    auto root = std::make_shared<rt::Sprite>();
    auto from = std::make_shared<rt::Sprite>();
    from->setX(10);
    from->setY(20);
    from->setScaleX(2);
    from->setScaleY(2);
    auto to = std::make_shared<rt::Sprite>();
    to->setX(100);
    to->setScaleX(0.5);
    to->setScaleY(0.5);
    root->addChild(from);
    root->addChild(to);
    // The point goes up through from and down through to: x is 10 + 5 * 2 = 20, then (20 - 100) /
    // 0.5 = -160; y is 20 + 5 * 2 = 30, then 30 / 0.5 = 60.
    const rt::Point p = Func::getPoint({5, 5}, *from, *to);
    EXPECT_DOUBLE_EQ(p.x, -160);
    EXPECT_DOUBLE_EQ(p.y, 60);
    EXPECT_EQ(Func::relPosition({5, 5}, *from, *to), p);
}

TEST(FuncTest, RelScaleMultipliesUpToTheAncestor) {
    auto top = std::make_shared<rt::Sprite>();
    top->setScaleX(3);
    auto middle = std::make_shared<rt::Sprite>();
    middle->setScaleX(2);
    middle->setScaleY(5);
    auto leaf = std::make_shared<rt::Sprite>();
    leaf->setScaleX(0.5);
    leaf->setScaleY(0.1);
    top->addChild(middle);
    middle->addChild(leaf);

    // The ancestor's own scale is left out: 0.5 * 2 = 1, where top's 3 would make it 3. The axis
    // is x by default, and the unknown name below reads as y, giving 0.1 * 5 = 0.5.
    EXPECT_EQ(Func::relScale(*leaf, top.get()), 1.0);
    EXPECT_DOUBLE_EQ(*Func::relScale(*leaf, top.get(), "y"), 0.5);
    EXPECT_DOUBLE_EQ(*Func::relScale(*leaf, top.get(), "anything"), 0.5);
    EXPECT_EQ(Func::relScale(*leaf, middle.get()), 0.5);
    // An object is not its own ancestor. nullopt says that the given object was not met on the way
    // up, which no number could say clearly.
    EXPECT_EQ(Func::relScale(*leaf, leaf.get()), std::nullopt);
    EXPECT_EQ(Func::relScale(*leaf, nullptr), std::nullopt) << "the search runs off the top";
    rt::Sprite stranger;
    EXPECT_EQ(Func::relScale(*leaf, &stranger), std::nullopt);
}

TEST(FuncTest, FitInContainerByWidthOrByHeight) {
    struct Case {
        double childW, childH, padding;
        double x, y, w, h;
    };
    // A 100 x 50 child with padding 10 grows by 1.8 to 180 x 90 in the 200 x 200 frame at 10,20.
    // It starts at x 10 + 10 = 20 and is centred at y 20 + (200 - 90) / 2 = 75. The tighter side
    // decides the factor, and both axes share it.
    const std::vector<Case> cases = {
        {100, 50, 0, 10, 70, 200, 100},
        {50, 100, 0, 60, 20, 100, 200},
        {100, 50, 10, 20, 75, 180, 90},
        {50, 100, 10, 65, 30, 90, 180},
        {40, 40, 0, 10, 20, 200, 200},
    };
    auto parent = std::make_shared<rt::Sprite>();
    auto frame = parent->addChild(box(200, 200));
    frame->setX(10);
    frame->setY(20);
    for (const Case& c : cases) {
        auto child = parent->addChild(box(c.childW, c.childH));
        Func::fitInContainer(*child, *frame, c.padding);
        EXPECT_DOUBLE_EQ(child->x(), c.x) << c.childW << "x" << c.childH << " pad " << c.padding;
        EXPECT_DOUBLE_EQ(child->y(), c.y) << c.childW << "x" << c.childH << " pad " << c.padding;
        EXPECT_DOUBLE_EQ(child->width(), c.w) << c.childW << "x" << c.childH << " pad " << c.padding;
        EXPECT_DOUBLE_EQ(child->height(), c.h) << c.childW << "x" << c.childH << " pad " << c.padding;
        EXPECT_DOUBLE_EQ(child->scaleX(), child->scaleY());
    }
}

}  // namespace
