/*
 * Checks the pixels a BitmapData ends up with after drawing, copying, filling and direct writes,
 * and the notices it gives to a Bitmap that shows it. The table of draw cases renders a small
 * source into a clear bitmap and probes single pixels; the tests after it build bitmaps whose
 * contents can be worked out by hand. pixelNear takes the place of equality where rounding of
 * partial alpha can shift a channel.
 */
#include "runtime/display/BitmapData.h"

#include <cairo.h>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/values/Errors.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "tests/runtime/PixelProbe.h"

namespace rt {
namespace {

// Pixels are 0xAARRGGBB with alpha in the top byte, while beginFill() and setColor() take
// 0xRRGGBB.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kClear = 0;

// A red 10 x 10 square at the origin and a blue one to its right. Its own transform, alpha and
// colour are set too: draw() must not use them.
std::shared_ptr<Sprite> twoSquares() {
    auto s = std::make_shared<Sprite>();
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(0, 0, 10, 10);
    s->graphics().beginFill(0x0000FF);
    s->graphics().drawRect(10, 0, 10, 10);
    // Applied by draw(), this alone would put the squares at x = 100, outside the 40 x 40 target,
    // and the probes would find nothing.
    s->setX(100);
    s->setRotation(45);
    s->setAlpha(0.25);
    ColorTransform green;
    green.setColor(0x00FF00);
    s->setColorTransform(green);
    return s;
}

// A green 20 x 20 child masked to its top left 5 x 5 by a vector shape.
std::shared_ptr<Sprite> maskedChild() {
    auto root = std::make_shared<Sprite>();
    auto child = std::make_shared<Shape>();
    child->graphics().beginFill(0x00FF00);
    child->graphics().drawRect(0, 0, 20, 20);
    auto mask = std::make_shared<Shape>();
    mask->graphics().beginFill(0);
    mask->graphics().drawRect(0, 0, 5, 5);
    root->addChild(child);
    root->addChild(mask);
    child->setMask(mask);
    return root;
}

ColorTransform tint(uint32_t rgb) {
    ColorTransform ct;
    ct.setColor(rgb);
    return ct;
}

ColorTransform alphaTimes(double m) {
    ColorTransform ct;
    ct.alphaMultiplier = m;
    return ct;
}

// Red is halved, green gains 100, and blue is multiplied by 0 and then lowered by 50, which is
// held at 0. So red 0xFFFF0000 becomes 0xFF806400 (127.5 rounds to 0x80, 100 is 0x64) and blue
// 0xFF0000FF becomes 0xFF006400.
ColorTransform offsets() {
    ColorTransform ct;
    ct.redMultiplier = 0.5;
    ct.greenOffset = 100;
    ct.blueMultiplier = 0;
    ct.blueOffset = -50;
    return ct;
}

struct Probe {
    int x, y;
    uint32_t argb;
};

// The source is a function so that its objects are built when the case runs, not when the table is
// set up. An unset clip leaves the drawing uncut.
struct DrawCase {
    const char* name;
    std::function<std::shared_ptr<DisplayObject>()> source;
    Matrix matrix;
    ColorTransform ct;
    std::optional<Rectangle> clip;
    std::vector<Probe> probes;
};

class BitmapDataDrawTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(BitmapDataDrawTest, ProbesMatch) {
    const DrawCase& c = GetParam();
    BitmapData bd(40, 40, true, 0);
    bd.draw(*c.source(), c.matrix, c.ct, c.clip);
    for (const Probe& p : c.probes)
        EXPECT_TRUE(test::pixelNear(bd.getPixel32(p.x, p.y), p.argb)) << "at " << p.x << ", " << p.y;
}

// Scaling by 2 moves the seam between the squares from x = 10 to x = 20, so (15, 15) is red and
// (25, 5) blue. The clip is 12 wide: it leaves two columns of blue, hence blue at x = 11 and clear
// at x = 15. The masked child is moved by 10, so its visible 5 x 5 covers 10 to 15 on both axes.
INSTANTIATE_TEST_SUITE_P(
    BitmapData, BitmapDataDrawTest,
    ::testing::Values(
        DrawCase{"identity", twoSquares, {}, {}, {}, {{5, 5, kRed}, {15, 5, kBlue}, {25, 5, kClear}, {5, 15, kClear}}},
        DrawCase{"translate", twoSquares, Matrix(1, 0, 0, 1, 20, 10), {}, {},
                 {{25, 15, kRed}, {35, 15, kBlue}, {5, 5, kClear}}},
        DrawCase{"scale", twoSquares, Matrix::createBox(2, 2), {}, {},
                 {{15, 15, kRed}, {25, 5, kBlue}, {5, 25, kClear}}},
        // 90 degrees: (x, y) -> (-y, x), then 20 to the right.
        DrawCase{"rotate", twoSquares, Matrix::createBox(1, 1, std::numbers::pi / 2, 20, 0), {}, {},
                 {{15, 5, kRed}, {15, 15, kBlue}, {5, 5, kClear}}},
        DrawCase{"clip", twoSquares, {}, {}, Rectangle{0, 0, 12, 40}, {{5, 5, kRed}, {11, 5, kBlue}, {15, 5, kClear}}},
        DrawCase{"tint", twoSquares, {}, tint(0x00FF00), {}, {{5, 5, kGreen}, {15, 5, kGreen}, {25, 5, kClear}}},
        DrawCase{"alphaMultiplier", twoSquares, {}, alphaTimes(0.5), {}, {{5, 5, 0x80FF0000}, {15, 5, 0x800000FF}}},
        DrawCase{"offsets", twoSquares, {}, offsets(), {}, {{5, 5, 0xFF806400}, {15, 5, 0xFF006400}, {25, 5, kClear}}},
        DrawCase{"maskedChild", maskedChild, Matrix(1, 0, 0, 1, 10, 10), {}, {},
                 {{12, 12, kGreen}, {16, 12, kClear}, {20, 20, kClear}, {5, 5, kClear}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapDataTest, DrawsABitmapWithSmoothingOnRequest) {
    // One black and one white pixel, scaled by 10: black covers x 0 to 9, white 10 to 19.
    // Smoothing mixes them near the seam, yet the outermost pixels must stay pure in both modes.
    BitmapData src(2, 1, true, 0xFF000000);
    src.setPixel32(1, 0, 0xFFFFFFFF);
    for (bool smoothing : {false, true}) {
        BitmapData dst(20, 10, true, 0);
        dst.draw(src, Matrix::createBox(10, 10), {}, std::nullopt, smoothing);
        const uint32_t mid = dst.getPixel(9, 5) & 0xFF;  // beside the seam between the two pixels
        if (smoothing)
            EXPECT_TRUE(mid > 40 && mid < 220) << mid;
        else
            EXPECT_EQ(mid, 0u);
        EXPECT_EQ(dst.getPixel(0, 5), 0u);
        EXPECT_EQ(dst.getPixel(19, 5), 0xFFFFFFu);
    }
}

TEST(BitmapDataTest, Pixel32RoundTripKeepsPartialAlpha) {
    BitmapData bd(1, 1);
    for (uint32_t alpha : {255u, 200u, 128u, 90u}) {
        for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x123456u, 0x80FF01u, 0xC0A0E0u}) {
            const uint32_t argb = alpha << 24 | rgb;
            bd.setPixel32(0, 0, argb);
            EXPECT_TRUE(test::pixelNear(bd.getPixel32(0, 0), argb, 1)) << std::hex << argb;
        }
    }
    bd.setPixel32(0, 0, 0x00FFFFFF);
    EXPECT_EQ(bd.getPixel32(0, 0), 0u);  // no colour survives full transparency
}

TEST(BitmapDataTest, OpaqueBitmapsKeepNoAlpha) {
    // The alpha bytes given, 0x00 here and 0x20 below, are both replaced by 0xFF.
    BitmapData bd(2, 2, false, 0x00336699);
    EXPECT_EQ(bd.getPixel32(0, 0), 0xFF336699u);
    bd.setPixel32(1, 1, 0x20ABCDEF);
    EXPECT_EQ(bd.getPixel32(1, 1), 0xFFABCDEFu);
}

TEST(BitmapDataTest, SetPixelKeepsAlphaAndOutsideIsIgnored) {
    BitmapData bd(4, 4, true, 0x80000000);
    bd.setPixel(1, 1, 0xFF0000);
    EXPECT_TRUE(test::pixelNear(bd.getPixel32(1, 1), 0x80FF0000, 1));
    EXPECT_EQ(bd.getPixel(1, 1), 0xFF0000u);
    // Columns -1 and 4 lie just outside; writes there are dropped and reads give 0.
    bd.setPixel32(-1, 0, 0xFFFFFFFF);
    bd.setPixel32(4, 0, 0xFFFFFFFF);
    EXPECT_EQ(bd.getPixel32(4, 0), 0u);
    EXPECT_EQ(bd.getPixel32(0, -1), 0u);
}

TEST(BitmapDataTest, FillRectReplacesPixelsInsideTheClippedRect) {
    BitmapData bd(10, 10, true, 0xFF0000FF);
    // Columns 2 to 5 and rows from 3 are filled; a height of 20 would reach row 22 and is cut at
    // row 9. The probes at (6, 3) and (2, 2) are direct neighbours outside.
    bd.fillRect({2, 3, 4, 20}, 0x40FF0000);
    EXPECT_TRUE(test::pixelNear(bd.getPixel32(2, 3), 0x40FF0000, 2));  // replaced, not blended over blue
    EXPECT_TRUE(test::pixelNear(bd.getPixel32(5, 9), 0x40FF0000, 2));
    EXPECT_EQ(bd.getPixel32(6, 3), 0xFF0000FFu);
    EXPECT_EQ(bd.getPixel32(2, 2), 0xFF0000FFu);
    bd.fillRect(bd.rect(), 0);
    EXPECT_EQ(bd.getPixel32(0, 0), 0u);
}

TEST(BitmapDataTest, CopyPixelsReplacesOrMerges) {
    BitmapData src(4, 4, true, 0x80FF0000);
    for (bool merge : {false, true}) {
        BitmapData dst(8, 8, true, 0xFF0000FF);
        // The 2 x 2 block lands on (5, 5) to (6, 6). Merged, red keeps 0x80 and the blue below
        // keeps 255 - 128 = 127, which is 0x7F.
        dst.copyPixels(src, {1, 1, 2, 2}, {5, 5}, nullptr, {}, merge);
        // Half red over blue, or half red in place of it.
        EXPECT_TRUE(test::pixelNear(dst.getPixel32(5, 5), merge ? 0xFF80007F : 0x80FF0000, 2)) << merge;
        EXPECT_TRUE(test::pixelNear(dst.getPixel32(6, 6), merge ? 0xFF80007F : 0x80FF0000, 2)) << merge;
        EXPECT_EQ(dst.getPixel32(7, 7), 0xFF0000FFu);
        EXPECT_EQ(dst.getPixel32(4, 5), 0xFF0000FFu);
    }
}

TEST(BitmapDataTest, CopyPixelsClipsToBothBitmapsAndTakesAnAlphaBitmap) {
    BitmapData src(4, 4, true, 0xFFFF0000);
    BitmapData alpha(4, 4, true, 0x40000000);
    alpha.setPixel32(0, 0, 0xFF000000);
    // Source column -1 goes to column 2, so source column 0 goes to column 3. The alpha point
    // belongs to the rectangle's uncut corner: source column 0 meets alpha column 1, which gives
    // 0x40 rather than the 0xFF of alpha column 0.
    BitmapData dst(4, 4, true, 0);
    // Starts left of the source, ends past the destination.
    dst.copyPixels(src, {-1, 0, 4, 4}, {2, 0}, &alpha, {0, 0});
    EXPECT_EQ(dst.getPixel32(2, 0), 0u);  // from source column -1: nothing
    EXPECT_TRUE(test::pixelNear(dst.getPixel32(3, 0), 0x40FF0000, 2));
    EXPECT_EQ(dst.getPixel32(1, 0), 0u);
    BitmapData dst2(4, 4, true, 0);
    dst2.copyPixels(src, src.rect(), {0, 0}, &alpha, {0, 0});
    EXPECT_EQ(dst2.getPixel32(0, 0), kRed);
    EXPECT_TRUE(test::pixelNear(dst2.getPixel32(1, 0), 0x40FF0000, 2));
}

TEST(BitmapDataTest, CopyPixelsWithinOneBitmap) {
    BitmapData bd(4, 1, true, 0);
    bd.setPixel32(0, 0, kRed);
    bd.setPixel32(1, 0, kBlue);
    // The ranges overlap. Copying pixel by pixel from the left would overwrite the blue at column
    // 1 before it was read, and column 2 would end up red.
    bd.copyPixels(bd, {0, 0, 2, 1}, {1, 0});
    EXPECT_EQ(bd.getPixel32(1, 0), kRed);
    EXPECT_EQ(bd.getPixel32(2, 0), kBlue);
}

TEST(BitmapDataTest, CloneCopiesPixels) {
    BitmapData bd(3, 3, true, 0x80123456);
    auto copy = bd.clone();
    bd.setPixel32(0, 0, kRed);
    // Pixel (1, 1) of the source is untouched and still holds the original fill in its stored
    // form.
    EXPECT_EQ(copy->getPixel32(0, 0), bd.getPixel32(1, 1));
    EXPECT_NE(copy->getPixel32(0, 0), kRed);
}

TEST(BitmapDataTest, DisposedBitmapIsEmptyAndIgnoresCalls) {
    auto bd = std::make_shared<BitmapData>(8, 8, true, kRed);
    Bitmap shown(bd);
    const uint64_t before = shown.renderVersion();
    bd->dispose();
    EXPECT_GT(shown.renderVersion(), before);  // the bitmap showing it redraws (as nothing)
    EXPECT_TRUE(shown.contentBounds().isEmpty());
    EXPECT_EQ(bd->width(), 0);
    EXPECT_EQ(bd->height(), 0);
    EXPECT_TRUE(bd->rect().isEmpty());
    EXPECT_EQ(bd->surface(), nullptr);
    EXPECT_EQ(bd->getPixel32(0, 0), 0u);
    // Changes to a disposed bitmap do nothing, and a second dispose() is allowed.
    bd->setPixel32(0, 0, kRed);
    bd->fillRect({0, 0, 8, 8}, kRed);
    bd->draw(*twoSquares());
    EXPECT_EQ(bd->clone(), nullptr);
    EXPECT_FALSE(bd->encodePng("/tmp/never-written.png"));
    bd->dispose();
    BitmapData other(4, 4, true, kBlue);
    other.copyPixels(*bd, {0, 0, 4, 4}, {0, 0});
    other.draw(*bd);
    EXPECT_EQ(other.getPixel32(0, 0), kBlue);
}

TEST(BitmapDataTest, RefusesBadSizes) {
    // A side may be 1 to 8191, and the area has its own limit: 4096 x 4096 = 16,777,216 pixels is
    // refused, 4096 x 4095 = 16,773,120 accepted. 8191 x 8191 fails on area alone.
    const std::pair<int, int> bad[] = {{0, 1}, {1, 0}, {-4, 4}, {8192, 1}, {1, 8192}, {4096, 4096}, {8191, 8191}};
    for (auto [w, h] : bad) EXPECT_THROW(BitmapData(w, h), ArgumentError) << w << " x " << h;
    const std::pair<int, int> good[] = {{1, 1}, {8191, 1}, {1, 8191}, {4096, 4095}};
    for (auto [w, h] : good) {
        BitmapData bd(w, h, true, 0);
        EXPECT_EQ(bd.width(), w);
    }
}

TEST(BitmapDataTest, LockDefersChangeNotices) {
    auto bd = std::make_shared<BitmapData>(4, 4);
    Bitmap shown(bd);
    bd->lock();
    // Taken after lock(), so that only the two changes below could raise it before unlock().
    const uint64_t before = shown.renderVersion();
    bd->setPixel32(0, 0, kRed);
    bd->fillRect({0, 0, 2, 2}, kBlue);
    EXPECT_EQ(shown.renderVersion(), before);
    bd->unlock();
    EXPECT_GT(shown.renderVersion(), before);
}

TEST(BitmapDataTest, EncodesPng) {
    BitmapData bd(3, 2, true, 0x80FF0000);
    const std::string path = ::testing::TempDir() + "bitmapdata.png";
    ASSERT_TRUE(bd.encodePng(path));
    // cairo reads the file back, so the check does not lean on BitmapData's own code. On failure
    // cairo returns a surface in an error state, not null, hence the status test.
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(back), 3);
    EXPECT_TRUE(test::pixelNear(test::probe(back, 2, 1), 0x80FF0000, 2));
    cairo_surface_destroy(back);
}

}  // namespace
}  // namespace rt
