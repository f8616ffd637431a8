#include <gtest/gtest.h>

#include <stdexcept>

#include "app/publish/Command.h"
#include "app/publish/PageRaster.h"
#include "runtime/display/BitmapData.h"
#include "tests/app/PublishTestSupport.h"

namespace publish {
namespace {

TEST(ThumbsCommand, ShrinksEveryPageFileToTheHeightAsPng) {
    const test::Scratch scratch;
    PageRaster::write(*PageRaster::renderSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 2">
        <rect width="2" height="2" fill="#00ff00"/></svg>)", 400, 200), scratch / "pages/a.jpg");
    scratch.put("pages/b.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="600">
        <rect width="300" height="600" fill="#ff0000"/></svg>)");
    testing::internal::CaptureStdout();
    ASSERT_EQ(runThumbs({(scratch / "pages").string(), (scratch / "thumbs").string(), "--height", "50"}), 0);
    testing::internal::GetCapturedStdout();
    const auto a = PageRaster::read(scratch / "thumbs/a.png");
    const auto b = PageRaster::read(scratch / "thumbs/b.png");
    EXPECT_EQ(a->width(), 100);
    EXPECT_EQ(a->height(), 50);
    EXPECT_EQ(b->width(), 25);
    EXPECT_EQ(b->height(), 50);
    EXPECT_GT((a->getPixel(10, 25) >> 8) & 0xFF, 0xF0u);   // green on the left half
    EXPECT_EQ(a->getPixel(90, 25), 0xFFFFFFu);              // white (not transparent) on the right
    EXPECT_EQ(b->getPixel(12, 25), 0xFF0000u);
}

TEST(ThumbsCommand, RefusesBadHeightsAndFoldersWithoutPictures) {
    const test::Scratch scratch;
    scratch.put("pages/notes.txt", "not a picture");
    const std::string pages = (scratch / "pages").string(), out = (scratch / "out").string();
    for (const char* height : {"0", "-3", "12px", "99999"})
        EXPECT_THROW(runThumbs({pages, out, "--height", height}), std::runtime_error) << height;
    EXPECT_THROW(runThumbs({pages, out}), std::runtime_error);
    EXPECT_THROW(runThumbs({(scratch / "nowhere").string(), out}), std::exception);
}

}  // namespace
}  // namespace publish
