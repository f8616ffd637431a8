/*
 * Runs the thumbs command on a small book with real pictures and checks the size, names and
 * colours of what it writes, then the input it refuses. writeBook draws two pages of different
 * shape and stores a config that names them, and the command finds the pictures through that
 * config. The pages must therefore match its pattern, digits and offset.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/publish/Command.h"
#include "app/publish/ConfigModule.h"
#include "app/publish/PageRaster.h"
#include "engine/ConfigCodec.h"
#include "runtime/display/BitmapData.h"
#include "tests/app/PublishTestSupport.h"

namespace publish {
namespace {

// A two-page book folder whose stored config names its pages p001.jpg and p002.jpg.
void writeBook(const test::Scratch& scratch) {
    // The drawing fills only the left half of the page, leaving the right half unpainted so that
    // the background of the thumbnail can be tested.
    PageRaster::write(*PageRaster::renderSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 2">
        <rect width="2" height="2" fill="#00ff00"/></svg>)", 400, 200), scratch / "book/data/N/p001.jpg");
    // This page is upright, 300 by 600, although the config says 400 by 200, so the two shapes
    // lead to different thumbnail widths.
    PageRaster::write(*PageRaster::renderSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 2">
        <rect width="1" height="2" fill="#ff0000"/></svg>)", 300, 600), scratch / "book/data/N/p002.jpg");
    ConfigModule::write(engine::ConfigCodec::encode(
                            "<config><pages>2</pages><width>400</width><height>200</height><pagesOffset>1</pagesOffset>"
                            "<content><attr><source>file</source><pattern>p</pattern><digits>3</digits><ext>jpg</ext>"
                            "</attr></content></config>"),
                        scratch / "book/config.dat");
}

TEST(ThumbsCommand, ShrinksEveryPageTheConfigNamesToTheNamesOfTheThumbnailStrip) {
    const test::Scratch scratch;
    writeBook(scratch);
    testing::internal::CaptureStdout();
    ASSERT_EQ(runThumbs({(scratch / "book").string(), "--height", "50"}), 0);
    testing::internal::GetCapturedStdout();
    const auto a = PageRaster::read(scratch / "book/data/thumbs/1.png");
    const auto b = PageRaster::read(scratch / "book/data/thumbs/2.png");
    // 400 by 200 shrunk to a height of 50 gives a width of 100.
    EXPECT_EQ(a->width(), 100);
    EXPECT_EQ(a->height(), 50);
    // The width comes from the picture itself: 300 by 600 at height 50 gives 25, where the
    // config's page size would give 100.
    EXPECT_EQ(b->width(), 25);
    EXPECT_EQ(b->height(), 50);
    // Each check shifts one colour channel into the low byte. The limit of F0 leaves room for
    // small changes from JPEG and scaling.
    EXPECT_GT((a->getPixel(10, 25) >> 8) & 0xFF, 0xF0u);   // green on the left half
    EXPECT_GT(a->getPixel(90, 25) & 0xFF, 0xF0u);           // white (not transparent) on the right
    EXPECT_GT((b->getPixel(12, 25) >> 16) & 0xFF, 0xF0u);
}

TEST(ThumbsCommand, RefusesBadHeightsAndBooksWithoutTheirPages) {
    const test::Scratch scratch;
    writeBook(scratch);
    const std::string book = (scratch / "book").string();
    // The heights are tried while the book is still whole, so the refusal can only come from the
    // value: zero, negative, followed by a unit, or too large.
    for (const char* height : {"0", "-3", "12px", "99999"})
        EXPECT_THROW(runThumbs({book, "--height", height}), std::runtime_error) << height;
    EXPECT_THROW(runThumbs({book, "--ext", "bin"}), std::runtime_error);  // no config.bin
    // The config still names p002.jpg, so one missing page is enough to refuse the book.
    std::filesystem::remove(scratch / "book/data/N/p002.jpg");
    EXPECT_THROW(runThumbs({book}), std::runtime_error);
    EXPECT_THROW(runThumbs({(scratch / "nowhere").string()}), std::exception);
}

}  // namespace
}  // namespace publish
