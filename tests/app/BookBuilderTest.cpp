/*
 * Runs whole book builds on a three-page source folder and checks the files that come out of it.
 * The fixture writes a template, a book description, a config and a settings file under src; a
 * test may then rewrite one of them, and build turns src into out. The results are read back as
 * pictures, as XML or by their presence. As out is refused once it holds a book, a test that
 * builds again first removes it or asks for replacement.
 */
#include "app/publish/BookBuilder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <set>
#include <stdexcept>

#include "app/publish/PageRaster.h"
#include "runtime/display/BitmapData.h"
#include "tests/app/PublishTestSupport.h"

namespace publish {
namespace {

namespace fs = std::filesystem;

// A three-page source of 60 x 80 pages: a red page, a blue one with a figure, a bare one.
class BookBuilderTest : public ::testing::Test {
protected:
    // gtest calls this before each test on a new fixture object, so what one test rewrites under
    // src does not carry over to the next.
    void SetUp() override {
        // The viewBox stays at 60 x 80 while width and height are filled in, so one drawing scales
        // to both page sizes. Rows 0 to 39 are red and rows 40 to 79 show the figure or nothing,
        // which is why the tests sample row 10 and row 60.
        scratch.put("src/page.svg",
                    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                    R"( width="{{width}}" height="{{height}}" viewBox="0 0 60 80"><defs>)"
                    R"(<rect id="fig-box" x="0" y="40" width="60" height="40" fill="#0000ff"/></defs>)"
                    R"(<rect class="{{kind}}" width="60" height="40" fill="#ff0000"/>{{figure}}</svg>)");
        // The line break inside the first paragraph has to come out as a single space, while the
        // title and the paragraphs stay on lines of their own. The third page has a title and no
        // paragraph, and gets no text item.
        scratch.put("src/book.xml", R"(<book template="page.svg" thumbHeight="20">
              <tone to="data/audio/a.wav" seconds="0.1"/>
              <page kind="cover"><title>One</title><p>first
                 line</p><p>second</p></page>
              <page figure="box"><title>Two</title><p>words</p></page>
              <page><title>Three</title></page>
            </book>)");
        // The display list is out of page order on purpose: page 2 comes first, page 1 already has
        // a text and page 0 is absent, so a build has to add, keep and leave alone in one run.
        writeConfig("<display><page><no>2</no><btn/></page><page><no>1</no><text><source>own</source></text>"
                    "</page></display>");
        scratch.put("src/settings.xml", "<settings/>");
    }
    // The default of 3 agrees with the three pages of book.xml; passing 4 makes the two sources
    // disagree. With pattern pg, two digits and no offset, page 0 is stored as pg00.png.
    void writeConfig(const std::string& display, int pages = 3) {
        scratch.put("src/config.xml", "<config><pages>" + std::to_string(pages) +
                                          "</pages><width>60</width><height>80</height><content><attr>"
                                          "<source>file</source><pattern>pg</pattern><digits>2</digits><ext>png</ext></attr>" +
                                          display + "</content></config>");
    }
    // Builds src into out. With replace left false, an out folder that already has a file in it
    // makes the build throw.
    BookBuilder::Summary build(const std::string& ext = "dat", bool replace = false) {
        BookBuilder::Options options;
        options.dataExtension = ext;
        options.replace = replace;
        return BookBuilder::build(scratch / "src", scratch / "out", options);
    }
    // The names in the scratch folder: what a build leaves beside its output.
    std::set<std::string> scratchNames() const {
        std::set<std::string> names;
        // A directory is listed in no fixed order; the set sorts the names, so the comparison does
        // not depend on the file system.
        for (const fs::directory_entry& e : fs::directory_iterator(scratch / "")) names.insert(e.path().filename());
        return names;
    }

    test::Scratch scratch;
};

TEST_F(BookBuilderTest, DrawsEveryPageAtBothSizesWithItsThumbnail) {
    const BookBuilder::Summary made = build();
    EXPECT_EQ(made.pages, 3);
    for (int i = 0; i < 3; ++i) {
        // Page files count from 0 here and thumbnails from 1: page 0 is pg00.png but thumbs/1.png.
        const std::string name = "pg0" + std::to_string(i) + ".png";
        const auto normal = PageRaster::read(scratch / ("out/data/N/" + name));
        const auto large = PageRaster::read(scratch / ("out/data/L/" + name));
        const auto thumb = PageRaster::read(scratch / ("out/data/thumbs/" + std::to_string(i + 1) + ".png"));
        EXPECT_EQ(normal->width(), 60);
        EXPECT_EQ(normal->height(), 80);
        EXPECT_EQ(large->width(), 120);
        EXPECT_EQ(large->height(), 160);
        // The thumbnail height of 20 comes from book.xml, and the width follows the page: 60 * 20
        // / 80 = 15.
        EXPECT_EQ(thumb->width(), 15);
        EXPECT_EQ(thumb->height(), 20);
        EXPECT_EQ(normal->getPixel(30, 10), 0xFF0000u);
        // The same spot as (30, 10) on the normal page, since the large page is twice as wide and
        // high.
        EXPECT_EQ(large->getPixel(60, 20), 0xFF0000u);
        // Only page 1 has the figure; the others are white below.
        EXPECT_EQ(normal->getPixel(30, 60), i == 1 ? 0x0000FFu : 0xFFFFFFu) << i;
    }
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/data/audio/a.wav"));
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/settings.dat"));
    // These pages are pictures, so there is no folder for vector pages, and src has no chapters
    // file to carry over.
    EXPECT_FALSE(fs::exists(scratch / "out/data/V"));
    EXPECT_FALSE(fs::exists(scratch / "out/chapters"));
}

// Flattens the display list into one string, so that the order of pages, the order of items and
// their texts are compared at once.
TEST_F(BookBuilderTest, AddsTheWordsOfEachPageAsATextItemInPageOrder) {
    build();
    pugi::xml_document config;
    ASSERT_TRUE(config.load_file((scratch / "out/config.xml").c_str()));
    std::string seen;
    for (const pugi::xml_node& page : config.first_element_by_path("config/content/display").children("page")) {
        seen += std::string("[") + page.child_value("no");
        for (const pugi::xml_node& item : page.children()) {
            // The page number is already in the string, and what follows should list the items
            // alone.
            if (std::string(item.name()) == "no") continue;
            seen += std::string(" ") + item.name();
            // An item without a source, such as btn, adds just its name.
            if (const pugi::xml_node s = item.child("source")) seen += std::string("=") + s.child_value();
        }
        seen += "]";
    }
    // Page 0 gets a new element before the others; page 1 keeps its own text; page 2 has no words.
    EXPECT_EQ(seen, "[0 text=One\nfirst line\nsecond][2 btn][1 text=own]");
}

// The extension applies to the stored config and to the settings alike, and the default one must
// not appear beside it.
TEST_F(BookBuilderTest, WritesTheConfigUnderTheDataExtension) {
    build("bin");
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/config.bin"));
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/settings.bin"));
    EXPECT_FALSE(fs::exists(scratch / "out/config.dat"));
}

TEST_F(BookBuilderTest, RefusesAFolderInUseAndSourcesThatDisagree) {
    scratch.put("out/old.txt", "x");
    EXPECT_THROW(build(), std::runtime_error);
    // With the folder gone, the next build can no longer fail because out is in use, so its error
    // has to come from the sources.
    fs::remove_all(scratch / "out");
    writeConfig("", 4);
    EXPECT_THROW(build(), std::runtime_error);
    EXPECT_FALSE(fs::exists(scratch / "out"));  // nothing is written before the sources are checked
    // Back to three pages, so that the page count of the config is the usual one again.
    writeConfig("");
    scratch.put("src/book.xml", R"(<book template="page.svg"><page><colour/></page></book>)");
    EXPECT_THROW(build(), std::runtime_error);
    scratch.put("src/book.xml", R"(<book template="../page.svg"/>)");
    EXPECT_THROW(build(), std::runtime_error);
    // Module page files (no extension) cannot be drawn.
    scratch.put("src/config.xml", "<config><pages>3</pages><width>60</width><height>80</height><content><attr>"
                                  "<source>file</source></attr></content></config>");
    EXPECT_THROW(build(), std::runtime_error);
}

// Gives the message of the runtime_error that f throws. When nothing is thrown, the fallback text
// contains none of the words the tests look for, so a build that wrongly succeeds fails the check
// with a readable message. Other exception types pass through and fail the test.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(BookBuilderTest, PicturesTheTemplateLinksAreDrawnAndOneThatCannotBeReadIsNamed) {
    PageRaster::write(*PageRaster::renderSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                                             R"(<rect width="4" height="4" fill="#00ff00"/></svg>)", 4, 4),
                      scratch / "src/art/green.png");
    // Rewrites the template so that its lower half is the linked picture. Without aspect ratio
    // keeping, the square 4 x 4 picture fills the whole 60 x 40 box. The second image stands in an
    // XML comment and names a file that does not exist, so a build that followed it would fail.
    const auto withImage = [&](const std::string& link) {
        scratch.put("src/page.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                                    R"( width="{{width}}" height="{{height}}" viewBox="0 0 60 80">)"
                                    R"(<rect width="60" height="40" fill="#ff0000"/><image x="0" y="40" width="60")"
                                    R"( height="40" preserveAspectRatio="none" xlink:href=")" + link + R"("/>)"
                                    R"(<!-- <image xlink:href="art/draft.png"/> --></svg>)");
    };
    withImage("art/green.png");
    build();
    const auto normal = PageRaster::read(scratch / "out/data/N/pg00.png");
    EXPECT_EQ(normal->getPixel(30, 10), 0xFF0000u);
    EXPECT_EQ(normal->getPixel(30, 60), 0x00FF00u);
    // Each failing build below must leave no out folder, which can be checked only if the good
    // build's folder is gone.
    fs::remove_all(scratch / "out");

    // Begins like a PNG file but holds no image, so the file exists and opens, and the failure
    // comes from decoding it.
    scratch.put("src/art/broken.png", "\x89PNG but nothing more");
    const struct {
        const char* link;
        const char* named;
    } bad[] = {{"art/missing.png", "art/missing.png"}, {"art/broken.png", "art/broken.png"},
               {"../outside.png", "../outside.png"}, {"/etc/hostname", "/etc/hostname"}};
    for (const auto& c : bad) {
        withImage(c.link);
        const std::string message = messageOf([&] { build(); });
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        // The message has to name the book description as well as the picture, although the link
        // stands in the template.
        EXPECT_NE(message.find("book.xml"), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(scratch / "out")) << c.link;
    }
}

TEST_F(BookBuilderTest, ForceReplacesTheBookOnlyOnceTheNewOneIsComplete) {
    build();
    // A marker that no build writes: it is there as long as the old folder is kept and disappears
    // once the folder is replaced as a whole.
    scratch.put("out/old.txt", "from the earlier book");
    // Without replacement the build refuses, and the message has to tell the user which option
    // allows it.
    EXPECT_NE(messageOf([&] { build(); }).find("--force"), std::string::npos);
    writeConfig("", 4);  // disagrees with book.xml: this build fails part way
    EXPECT_THROW(build("dat", true), std::runtime_error);
    EXPECT_TRUE(fs::exists(scratch / "out/old.txt")) << "a failed build leaves the old book";
    // The sources agree again, so the same replacing build now goes through.
    writeConfig("");
    build("dat", true);
    EXPECT_FALSE(fs::exists(scratch / "out/old.txt"));
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/data/N/pg02.png"));
    // A working folder left behind by the finished build would show up here as a third name.
    EXPECT_EQ(scratchNames(), (std::set<std::string>{"src", "out"})) << "nothing is left beside the book";
}

}  // namespace
}  // namespace publish
