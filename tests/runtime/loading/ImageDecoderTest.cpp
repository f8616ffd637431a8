/*
 * Encodes small pictures in memory, decodes them and probes single pixels, so the expected colours
 * come from formulas instead of stored picture files. Good input goes through a shared helper that
 * wants a bitmap and an empty error. Damaged input goes straight to the decoder and must give the
 * opposite: no bitmap, and an error text that contains the cause. The decoder gets bytes and at
 * most a size, with no file name to lean on. The tests share only constants and helpers, so they
 * can run in any order.
 */
#include "runtime/loading/ImageDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/display/BitmapData.h"
#include "tests/runtime/PixelProbe.h"
#include "tests/runtime/loading/TestPictures.h"

namespace rt {
namespace {

using test::pixelNear;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kHalfGreen = 0x8000FF00;

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Each character
// keeps the low eight bits of one generator value.
std::string randomBytes(size_t n) {
    std::mt19937 gen(7);
    std::string out(n, '\0');
    for (char& c : out) c = char(gen());
    return out;
}

// Both checks are non-fatal, so a failed decode still returns here. Callers must assert `bitmap`
// themselves before they dereference it.
ImageDecoder::Result decoded(const std::string& bytes, std::optional<ImageDecoder::Size> size = std::nullopt) {
    ImageDecoder::Result r = ImageDecoder::decode(bytes, size);
    EXPECT_TRUE(r.bitmap) << r.error;
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r;
}

TEST(ImageDecoderTest, PngKeepsPixelsAndAlpha) {
    // Red left half, half-transparent green right half, one blue pixel at (5, 2).
    const std::string png = test::encodePng(8, 4, [](int x, int y) {
        // Tested before the halves, because x = 5 would otherwise give green. The pixel sits off
        // centre, so a mirrored picture would put it elsewhere: at x = 2 if flipped sideways, at y
        // = 1 if flipped top to bottom.
        if (x == 5 && y == 2) return kBlue;
        return x < 4 ? kRed : kHalfGreen;
    });
    auto r = decoded(png);
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.bitmap->width(), 8);
    EXPECT_EQ(r.bitmap->height(), 4);
    EXPECT_TRUE(r.bitmap->transparent());
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(0, 0), kRed, 0));
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(7, 3), kHalfGreen, 1));
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(5, 2), kBlue, 0));
}

TEST(ImageDecoderTest, PngWithoutAlphaIsOpaque) {
    auto r = decoded(test::encodePng(6, 2, test::halves(kRed, kBlue, 6), false));
    ASSERT_TRUE(r.bitmap);
    EXPECT_FALSE(r.bitmap->transparent());
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(0, 1), kRed, 0));
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(5, 0), kBlue, 0));
}

TEST(ImageDecoderTest, JpegDecodesToOpaqueColours) {
    auto r = decoded(test::encodeJpeg(32, 16, test::halves(kRed, kBlue, 32)));
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.bitmap->width(), 32);
    EXPECT_EQ(r.bitmap->height(), 16);
    EXPECT_FALSE(r.bitmap->transparent());
    // Lossy: probe away from the edge between the halves.
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(4, 8), kRed, 8));
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(28, 8), kBlue, 8));
}

// Starts with a UTF-8 byte order mark and an XML declaration, so the format has to be recognised
// although `<svg` is not at the start. The rectangle fills only the left half, x from 0 to 10 of
// 20.
constexpr const char* kSvg =
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" viewBox=\"0 0 20 10\">"
    "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";

TEST(ImageDecoderTest, SvgRendersAtItsIntrinsicSize) {
    auto r = decoded(kSvg);
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.bitmap->width(), 20);
    EXPECT_EQ(r.bitmap->height(), 10);
    EXPECT_TRUE(r.bitmap->transparent());
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(3, 5), kRed, 0));
    // The shift leaves only alpha, so the colour stored in a fully transparent pixel does not
    // matter.
    EXPECT_EQ(r.bitmap->getPixel32(15, 5) >> 24, 0u);  // outside the rectangle
}

// Twice the intrinsic size. At the original scale x = 18 would lie outside the rectangle, so red
// there shows that the drawing was scaled and not just placed on a larger canvas.
TEST(ImageDecoderTest, SvgRendersAtARequestedSize) {
    auto r = decoded(kSvg, ImageDecoder::Size{40, 20});
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.bitmap->width(), 40);
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(18, 10), kRed, 0));  // the scaled rectangle reaches x = 20
    EXPECT_EQ(r.bitmap->getPixel32(22, 10) >> 24, 0u);
}

TEST(ImageDecoderTest, SvgWithOnlyAViewBoxTakesItsSize) {
    auto r = decoded("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 12\"><rect width=\"30\" height=\"12\" "
                     "fill=\"blue\"/></svg>");
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.bitmap->width(), 30);
    EXPECT_EQ(r.bitmap->height(), 12);
    EXPECT_TRUE(pixelNear(r.bitmap->getPixel32(29, 11), kBlue, 0));
}

TEST(ImageDecoderTest, SniffsTheSignatureNotTheName) {
    struct Case {
        std::string bytes;
        ImageFormat format;
    };
    const Case cases[] = {
        {test::encodePng(1, 1, test::halves(kRed, kRed, 1)), ImageFormat::Png},
        {test::encodeJpeg(1, 1, test::halves(kRed, kRed, 1)), ImageFormat::Jpeg},
        {kSvg, ImageFormat::Svg},
        {"\n<svg/>", ImageFormat::Svg},
        {"<html><body>no picture</body></html>", ImageFormat::Unknown},
        {"image.png", ImageFormat::Unknown},
        {"", ImageFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageDecoder::sniff(c.bytes), c.format) << c.bytes.substr(0, 12);
}

// Sets the width in a PNG's header (the CRC then mismatches; the size check comes first).
std::string withPngWidth(std::string png, uint32_t width) {
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type,
    // hence offset 16. It is stored high byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
    // The string must hold at least 20 bytes.
    for (int i = 0; i < 4; ++i) png[16 + i] = char(width >> (24 - 8 * i));
    return png;
}

TEST(ImageDecoderTest, DamagedPicturesFailWithAReason) {
    // The largest sum, 63 * 977 + 63 * 131 = 69804, stays below 24 bits, so the colour never
    // reaches the alpha byte.
    const test::PixelFn noise = [](int x, int y) { return 0xFF000000u | uint32_t(x * 977 + y * 131); };
    const std::string png = test::encodePng(64, 64, noise);
    const std::string jpeg = test::encodeJpeg(64, 64, noise);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // part of the error text
    };
    // The two signature-only cases keep just enough bytes, 8 for PNG and 3 for JPEG, for the
    // format to be recognised. Their error must therefore name the format, while random and empty
    // input ends as unknown.
    const Case cases[] = {
        {"truncated PNG", png.substr(0, png.size() / 2), "PNG"},
        {"PNG signature only", png.substr(0, 8), "PNG"},
        {"huge PNG", withPngWidth(png, 100000), "out of range"},
        {"truncated JPEG", jpeg.substr(0, jpeg.size() / 2), "JPEG"},
        {"JPEG signature only", jpeg.substr(0, 3), "JPEG"},
        {"broken SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect", "SVG"},
        {"huge SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9000\" height=\"9000\"/>", "out of range"},
        {"random bytes", randomBytes(4096), "unknown"},
        {"empty", "", "unknown"},
    };
    for (const Case& c : cases) {
        ImageDecoder::Result r = ImageDecoder::decode(c.bytes);
        EXPECT_FALSE(r.bitmap) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
    }
}

}  // namespace
}  // namespace rt
