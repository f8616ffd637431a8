// A book made from a folder of page pictures, checked in its files and opened by the engine.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "app/publish/BookBuilder.h"
#include "app/publish/Command.h"
#include "app/publish/PageRaster.h"
#include "app/publish/PictureSource.h"
#include "engine/control/CorvadexV2.h"
#include "engine/page/Page.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/time/Scheduler.h"
#include "runtime/values/Escape.h"
#include "tests/app/PublishTestSupport.h"
#include "tests/engine/EngineTestSupport.h"

namespace publish {
namespace {

namespace fs = std::filesystem;

// Each page's colour band at the top of its picture, 0xRRGGBB.
constexpr uint32_t kBands[] = {0xC02020, 0x20A040, 0x2040C0, 0xD08000};
// Picture files in the order a reader turns them: numbers by value, not by their characters.
const char* const kPictures[] = {"scan-1.png", "scan-2.jpg", "scan-3.png", "scan-10.png"};

// A scanned page: paper, the page's colour band over the top quarter, grey lines of "text".
void writeScan(const fs::path& file, uint32_t band, int width, int height) {
    // Six hex digits and the terminator need seven characters.
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", band);
    // Later shapes cover earlier ones, so the paper comes first and the band over it. At a height
    // of 400 the band takes rows 0 to 99.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"#fbfaf4\"/>"
                      "<rect width=\"100%\" height=\"" + std::to_string(height / 4) + "\" fill=\"#" + colour + "\"/>";
    for (int y = height / 3; y < height - 20; y += 14)
        svg += "<rect x=\"20\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(width - 40) +
               "\" height=\"6\" fill=\"#555\"/>";
    PageRaster::write(*PageRaster::renderSvg(svg + "</svg>", width, height), file);
}

// Encodes text as a UTF-16 file: the byte order mark FF FE, then each unit with its low byte
// first. A character outside the basic plane comes as two units.
std::string utf16le(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    // The two-character string keeps a zero high byte, which each ASCII letter has and at which a
    // C string would end.
    for (const char16_t u : rt::toUtf16(utf8)) out += std::string{char(u & 0xFF), char(u >> 8)};
    return out;
}

// The largest difference in any of the three colour channels. JPEG changes colours slightly, so
// the tests allow a small distance instead of asking for equality.
int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// The mean green level of the rows from `top` to `bottom`, inside the text's margins.
double meanGreen(const rt::BitmapData& picture, int top, int bottom) {
    // Needs at least one row and a picture wider than 40, or there is nothing to divide by. Bare
    // paper gives about 250; with grey lines of level 85 on 6 of every 14 rows the mean falls to
    // about 180.
    double sum = 0;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 20; x < picture.width() - 20; ++x, ++n) sum += (picture.getPixel(x, y) >> 8) & 0xFF;
    return sum / n;
}

// A missing element gives an empty string, as pugixml returns an empty node for a path it cannot
// find, so a check then fails on the value and does not crash.
std::string at(const pugi::xml_node& node, const char* path) { return node.first_element_by_path(path).child_value(); }

// Four scans of 300 x 400, the last one square; words for three of them, one file in UTF-16 with
// the form feed that pdftotext ends a page with.
class PictureBookTest : public ::testing::Test {
protected:
    // The tests count on this set: the second picture has no text, the chapters count pages from
    // 0, and the odt file is of a kind the build passes over.
    void SetUp() override {
        for (int i = 0; i < 4; ++i) writeScan(scratch / ("scans/" + std::string(kPictures[i])), kBands[i], i == 3 ? 400 : 300, 400);
        // Ends with a Windows line break, which the build has to store as a plain newline.
        scratch.put("scans/scan-1.txt", "The harbour at dawn\r\n");
        scratch.put("scans/scan-3.txt", utf16le("Keepers of the lighthouse, \u00e9t\u00e9 \u0627\u0644\u0646\u064A\u0644\f"));
        scratch.put("scans/scan-10.txt", "Rock pools");
        scratch.put("scans/chapters.xml", R"(<chapters><chapter title="Dawn" page="0"/><chapter title="Light" page="2"/></chapters>)");
        scratch.put("scans/notes.odt", "not read");
    }

    // The width is left for the build to work out: scans of 300 x 400 at a height of 200 give
    // pages 150 wide. A height of 0 takes the size from the pictures.
    BookBuilder::Summary build(int height = 200) {
        BookBuilder::Options options;
        options.height = height;
        return BookBuilder::build(scratch / "scans", scratch / "book", options);
    }

    test::Scratch scratch;
};

TEST_F(PictureBookTest, WritesTheConfigPagesAtBothSizesThumbnailsAndTexts) {
    EXPECT_EQ(build().pages, 4);
    pugi::xml_document config;
    ASSERT_TRUE(config.load_file((scratch / "book/config.xml").c_str()));
    const pugi::xml_node root = config.document_element();
    EXPECT_EQ(at(root, "pages"), "4");
    EXPECT_EQ(at(root, "width"), "150");  // the pictures' proportions at the given height
    EXPECT_EQ(at(root, "height"), "200");
    EXPECT_EQ(at(root, "content/attr/source"), "file");
    EXPECT_EQ(at(root, "content/attr/ext"), "jpg");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kPictures[i]);
        // File names count from 1, so picture 0 becomes page001.jpg. The last picture,
        // scan-10.png, has to be page004.jpg, which the band colours below confirm.
        const std::string name = "page00" + std::to_string(i + 1) + ".jpg";
        const auto normal = PageRaster::read(scratch / "book/data/N" / name);
        const auto large = PageRaster::read(scratch / "book/data/L" / name);
        const auto thumb = PageRaster::read(scratch / "book/data/thumbs" / (std::to_string(i + 1) + ".png"));
        EXPECT_EQ(normal->width(), 150);
        EXPECT_EQ(normal->height(), 200);
        EXPECT_EQ(large->width(), 300);  // twice the reading size, which the scans have
        EXPECT_EQ(large->height(), 400);
        // The default thumbnail height; the width of 90 keeps the page's 3 to 4.
        EXPECT_EQ(thumb->height(), 120);
        EXPECT_EQ(thumb->width(), 90);
        // Row 40 lies inside the band on every page. On upright pages the band covers rows 0 to
        // 49; the square scan is drawn 150 high from row 25, so its band runs from row 25 to about
        // row 62.
        EXPECT_LE(channelDistance(normal->getPixel(75, 40), kBands[i]), 24);
        EXPECT_LE(channelDistance(large->getPixel(150, 80), kBands[i]), 24);
    }
    // The square scan is fitted into the page box: paper-white above and below it.
    const auto square = PageRaster::read(scratch / "book/data/N/page004.jpg");
    // The square scan covers rows 25 to 174, so rows 10 and 190 lie outside it.
    EXPECT_LE(channelDistance(square->getPixel(75, 10), 0xFFFFFF), 8);
    EXPECT_LE(channelDistance(square->getPixel(75, 190), 0xFFFFFF), 8);

    // Joins each page number with its text. The page of scan-2 has no words and must be missing
    // from the list, not present with an empty text.
    std::vector<std::string> texts;
    for (const pugi::xml_node& page : root.first_element_by_path("content/display").children("page"))
        texts.push_back(at(page, "no") + ":" + at(page, "text/source"));
    // The carriage return is gone, the form feed has become a newline, the UTF-16 file is now
    // UTF-8, and a text without a final newline is not given one.
    EXPECT_EQ(texts, (std::vector<std::string>{"0:The harbour at dawn\n",
                                               "2:Keepers of the lighthouse, \u00e9t\u00e9 \u0627\u0644\u0646\u064A\u0644\n",
                                               "3:Rock pools"}));
    EXPECT_TRUE(fs::is_regular_file(scratch / "book/config.dat"));
    EXPECT_TRUE(fs::is_regular_file(scratch / "book/chapters/chapters.xml"));
}

// The normal size is capped at the reading height and the large size at twice that, and neither
// goes beyond the picture itself.
TEST_F(PictureBookTest, TakesThePageSizeFromThePicturesUpToTheReadingHeight) {
    writeScan(scratch / "tall/a.png", kBands[0], 600, 1600);
    writeScan(scratch / "tall/b.png", kBands[1], 600, 1600);
    // Default options: no size is given, so it has to come from the pictures.
    BookBuilder::build(scratch / "tall", scratch / "tallBook", {});
    const auto normal = PageRaster::read(scratch / "tallBook/data/N/page001.jpg");
    const auto large = PageRaster::read(scratch / "tallBook/data/L/page001.jpg");
    EXPECT_EQ(normal->height(), BookBuilder::kReadingHeight);
    // The width follows the scans' 600 to 1600, so 384 goes with a height of 1024. Twice that
    // would be 2048, more than the 1600 rows the scan has.
    EXPECT_EQ(normal->width(), 384);
    EXPECT_EQ(large->height(), 1600);  // the picture's own size, under twice the reading size
    EXPECT_EQ(large->width(), 600);

    build(0);  // 300 x 400 scans: below the reading height, kept at their size
    EXPECT_EQ(PageRaster::read(scratch / "book/data/N/page001.jpg")->height(), 400);
    // The large page gets no more rows than the normal one, as the scan has no further detail to
    // show.
    EXPECT_EQ(PageRaster::read(scratch / "book/data/L/page001.jpg")->height(), 400);
}

// Returns the message of the runtime_error thrown by f, or a text that matches none of the names
// looked for when f succeeds.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

// Each case spoils a good source folder in one way, and the message has to name the file at fault
// so that the user can find it.
TEST_F(PictureBookTest, RefusesSourcesThatCannotMakeABookNamingTheFile) {
    const struct {
        const char* what;
        std::function<void()> change;
        const char* named;
    } cases[] = {
        {"a text without its picture", [&] { scratch.put("scans/scan-4.txt", "lost"); }, "scan-4.txt"},
        {"a text that is not UTF-8", [&] { scratch.put("scans/scan-1.txt", "caf\xE9"); }, "scan-1.txt"},
        {"a picture that is no picture", [&] { scratch.put("scans/scan-5.png", "PNG?"); }, "scan-5.png"},
        {"two pictures of one page", [&] { writeScan(scratch / "scans/scan-2.png", 0, 30, 40); }, "scan-2"},
        {"a chapter past the last page", [&] {
             // Chapter pages count from 0, so with four pictures 3 is the last valid page and 4 is
             // one too many.
             scratch.put("scans/chapters.xml", R"(<chapters><chapter title="Far" page="4"/></chapters>)");
         }, "chapters.xml"},
        {"no pictures at all", [&] { for (const char* p : kPictures) fs::remove(scratch / "scans" / p); }, "scans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round removed the folder, so the good sources are written again before this
        // round's change. In the first round this repeats what gtest has already done.
        SetUp();
        c.change();
        const std::string message = errorOf([&] { build(); });
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(scratch / "book"));
        // Removes the whole folder, because SetUp only writes its own files: an added scan-4.txt
        // would otherwise stay and fail the following cases too.
        fs::remove_all(scratch / "scans");
    }
}

TEST_F(PictureBookTest, TheBookCommandTakesItsOptionsAndReplacesABookOnlyWithForce) {
    const std::string scans = (scratch / "scans").string(), book = (scratch / "book").string();
    // gtest allows one capture at a time, so each one is closed by fetching its text before the
    // next begins.
    testing::internal::CaptureStdout();
    // With just a width given, the height follows from the pictures: 75 wide gives 100 high.
    ASSERT_EQ(runBook({scans, book, "--width", "75", "--thumb-height", "60", "--format", "png", "--ext", "bin"}), 0);
    // Four pages with a normal, a large and a thumbnail file make 12; the config in XML, the
    // stored config and the chapters file bring it to 15.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), book + ": 4 pages, 15 files\n");
    const auto normal = PageRaster::read(scratch / "book/data/N/page001.png");
    EXPECT_EQ(normal->width(), 75);
    EXPECT_EQ(normal->height(), 100);
    EXPECT_EQ(PageRaster::read(scratch / "book/data/thumbs/1.png")->height(), 60);
    EXPECT_TRUE(fs::is_regular_file(scratch / "book/config.bin"));

    EXPECT_NE(errorOf([&] { runBook({scans, book}); }).find("--force"), std::string::npos);
    // The cases with --force would be allowed to replace the book, so their refusal has to come
    // from the bad value, and before the old book is touched.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {scans, book, "--force", "--format", "gif"}, {scans, book, "--force", "--width", "0"},
             {scans, book, "--force", "--height", "99999"}, {scans, book, "--colour", "red"}}) {
        EXPECT_THROW(runBook(bad), std::runtime_error) << bad.back();
        EXPECT_TRUE(fs::is_regular_file(scratch / "book/data/N/page001.png")) << "the book stays";
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(runBook({scans, book, "--force"}), 0);
    // Ends the capture; the text itself was checked above.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_regular_file(scratch / "book/data/N/page001.jpg"));
    // The default format is jpg, so a png page still here would mean that the new book was written
    // over the old one.
    EXPECT_FALSE(fs::exists(scratch / "book/data/N/page001.png")) << "replaced, not mixed";
}

// The engine opens the book as the reader does, from its stored config.
class PictureBookInTheEngine : public PictureBookTest {
protected:
    // One frame at 30 frames a second, in milliseconds.
    static constexpr double kFrameMs = 1000.0 / 30;

    // The scheduler, the made pages and the manager are shared by the whole process, so what an
    // earlier test left in them is cleared before the engine's classes are registered for this
    // one.
    void SetUp() override {
        PictureBookTest::SetUp();
        rt::Scheduler::instance().reset();
        rt::installModuleFactory();
        engine::Page::dispose();
        engine::Manager::resetInstance();
        engine::registerEngineClasses();
    }
    void TearDown() override {
        // gtest runs this after a failed test too, and root is still null if the test stopped
        // before open.
        if (root) root->dispose();
        engine::Page::dispose();
        engine::Manager::resetInstance();
    }

    // Frames on the virtual clock, with the loads' work taken in between, until `done` holds or 5 s
    // of real time pass.
    static bool runUntil(const std::function<bool()>& done) {
        // The limit is in real time because the loads finish in real time, while the virtual clock
        // moves on by one frame per round however long that round took. The steady clock is not
        // moved by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first frame, so a state already reached costs no
        // frames.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt::Scheduler::instance().waitForWork(5);
            rt::Scheduler::instance().advance(kFrameMs);
        }
        return true;
    }

    // Starts the engine on a finished book, so build has to come first. Both paths end in a slash,
    // and the size given to the engine is that of the stage.
    void open(const fs::path& book) {
        stage = rt::Stage::create(1000, 700);
        root = rt::MovieClip::create<engine::CorvadexV2>();
        root->start(rt::ValueObject{
            {"basePath", book.string() + "/"},
            {"dataPath", book.string() + "/"},
            {"width", 1000},
            {"height", 700},
            {"mobile", true},
            {"contentRenderer", rt::Value(std::static_pointer_cast<rt::DisplayObject>(renderer))},
        });
        stage->addChild(root);
        rt::Scheduler::instance().advance(100);
        // A failed ASSERT only leaves this function, not the test that called it; the caller has
        // to wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(runUntil([&] { return root->ready(); })) << "the engine did not start on the book";
    }

    // The decoded picture of the page's normal file, as the page holds it.
    std::shared_ptr<rt::BitmapData> pagePicture(int no) const {
        // The content is either the bitmap itself or a container with the bitmap as its first
        // child; both are tried. Anything else, an empty container included, gives null, which the
        // caller has to check.
        auto content = root->getPageContent(no);
        auto bitmap = std::dynamic_pointer_cast<rt::Bitmap>(content);
        if (!bitmap) {
            auto container = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(content);
            if (container && container->numChildren() > 0)
                bitmap = std::dynamic_pointer_cast<rt::Bitmap>(container->getChildAt(0));
        }
        return bitmap ? bitmap->bitmapData() : nullptr;
    }

    std::shared_ptr<engine::test::FakeRenderer> renderer = std::make_shared<engine::test::FakeRenderer>();
    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<engine::CorvadexV2> root;
};

// Follows the pictures and the words from the scan folder through the build into the running
// engine, where picture and text must meet on the same page number.
TEST_F(PictureBookInTheEngine, ShowsEveryPageItsPictureAndFindsTheWordsOnTheirPage) {
    build();
    ASSERT_NO_FATAL_FAILURE(open(scratch / "book"));
    const auto pages = root->getConfigVar("pages");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_STREQ(pages[0].text().get(), "4");
    for (int no = 0; no < 4; ++no) {
        SCOPED_TRACE("page " + std::to_string(no));
        root->showPage(no);
        // A page object may not be made yet when showPage returns, so the pointer is tested before
        // its state on every round.
        ASSERT_TRUE(runUntil([&] { return engine::Page::madePage(no) && engine::Page::madePage(no)->state == engine::PageCore::LoadState::Loaded; }));
        EXPECT_EQ(root->currentPage(), no);
        const auto picture = pagePicture(no);
        // Stops here on null, since the lines below use the picture.
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 150);
        EXPECT_EQ(picture->height(), 200);
        EXPECT_LE(channelDistance(picture->getPixel(75, 40), kBands[no]), 24);
        // Bare paper has a green level near 250, so a mean under 230 shows that the page has its
        // lines and not just its band.
        EXPECT_LT(meanGreen(*picture, 100, 190), 230) << "lines of text below the band darken the paper";
    }
    const engine::SearchResult lighthouse = root->searchText("lighthouse");
    // The result is indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(lighthouse.result.size(), 1u);
    EXPECT_EQ(lighthouse.result[0].page, 2);  // the third page's words, on the third page
    EXPECT_NE(lighthouse.result[0].text.find("lighthouse"), std::string::npos);
    ASSERT_EQ(root->searchText("harbour").result.size(), 1u);
    EXPECT_EQ(root->searchText("harbour").result[0].page, 0);
    // A word found in none of the texts gives an empty result, so the matches above are real ones.
    EXPECT_TRUE(root->searchText("spaceship").result.empty());
}

}  // namespace
}  // namespace publish
