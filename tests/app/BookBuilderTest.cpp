#include "app/publish/BookBuilder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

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
    void SetUp() override {
        scratch.put("src/page.svg",
                    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                    R"( width="{{width}}" height="{{height}}" viewBox="0 0 60 80"><defs>)"
                    R"(<rect id="fig-box" x="0" y="40" width="60" height="40" fill="#0000ff"/></defs>)"
                    R"(<rect class="{{kind}}" width="60" height="40" fill="#ff0000"/>{{figure}}</svg>)");
        scratch.put("src/book.xml", R"(<book template="page.svg" thumbHeight="20">
              <tone to="data/audio/a.wav" seconds="0.1"/>
              <page kind="cover"><title>One</title><p>first
                 line</p><p>second</p></page>
              <page figure="box"><title>Two</title><p>words</p></page>
              <page><title>Three</title></page>
            </book>)");
        writeConfig("<display><page><no>2</no><btn/></page><page><no>1</no><text><source>own</source></text>"
                    "</page></display>");
        scratch.put("src/settings.xml", "<settings/>");
    }
    void writeConfig(const std::string& display, int pages = 3) {
        scratch.put("src/config.xml", "<config><pages>" + std::to_string(pages) +
                                          "</pages><width>60</width><height>80</height><content><attr>"
                                          "<pattern>pg</pattern><digits>2</digits><ext>png</ext></attr>" +
                                          display + "</content></config>");
    }
    BookBuilder::Summary build(const std::string& ext = "dat") {
        return BookBuilder::build(scratch / "src", scratch / "out", ext);
    }

    test::Scratch scratch;
};

TEST_F(BookBuilderTest, DrawsEveryPageAtBothSizesWithItsThumbnail) {
    const BookBuilder::Summary made = build();
    EXPECT_EQ(made.pages, 3);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "pg0" + std::to_string(i) + ".png";
        const auto normal = PageRaster::read(scratch / ("out/data/N/" + name));
        const auto large = PageRaster::read(scratch / ("out/data/L/" + name));
        const auto thumb = PageRaster::read(scratch / ("out/data/thumbs/" + std::to_string(i + 1) + ".png"));
        EXPECT_EQ(normal->width(), 60);
        EXPECT_EQ(normal->height(), 80);
        EXPECT_EQ(large->width(), 120);
        EXPECT_EQ(large->height(), 160);
        EXPECT_EQ(thumb->width(), 15);
        EXPECT_EQ(thumb->height(), 20);
        EXPECT_EQ(normal->getPixel(30, 10), 0xFF0000u);
        EXPECT_EQ(large->getPixel(60, 20), 0xFF0000u);
        // Only page 1 has the figure; the others are white below.
        EXPECT_EQ(normal->getPixel(30, 60), i == 1 ? 0x0000FFu : 0xFFFFFFu) << i;
    }
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/data/audio/a.wav"));
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/settings.dat"));
    EXPECT_FALSE(fs::exists(scratch / "out/data/V"));
    EXPECT_FALSE(fs::exists(scratch / "out/chapters"));
}

TEST_F(BookBuilderTest, AddsTheWordsOfEachPageAsATextItemInPageOrder) {
    build();
    pugi::xml_document config;
    ASSERT_TRUE(config.load_file((scratch / "out/config.xml").c_str()));
    std::string seen;
    for (const pugi::xml_node& page : config.first_element_by_path("config/content/display").children("page")) {
        seen += std::string("[") + page.child_value("no");
        for (const pugi::xml_node& item : page.children()) {
            if (std::string(item.name()) == "no") continue;
            seen += std::string(" ") + item.name();
            if (const pugi::xml_node s = item.child("source")) seen += std::string("=") + s.child_value();
        }
        seen += "]";
    }
    // Page 0 gets a new element before the others; page 1 keeps its own text; page 2 has no words.
    EXPECT_EQ(seen, "[0 text=One\nfirst line\nsecond][2 btn][1 text=own]");
}

TEST_F(BookBuilderTest, WritesTheConfigUnderTheDataExtension) {
    build("bin");
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/config.bin"));
    EXPECT_TRUE(fs::is_regular_file(scratch / "out/settings.bin"));
    EXPECT_FALSE(fs::exists(scratch / "out/config.dat"));
}

TEST_F(BookBuilderTest, RefusesAFolderInUseAndSourcesThatDisagree) {
    scratch.put("out/old.txt", "x");
    EXPECT_THROW(build(), std::runtime_error);
    fs::remove_all(scratch / "out");
    writeConfig("", 4);
    EXPECT_THROW(build(), std::runtime_error);
    EXPECT_FALSE(fs::exists(scratch / "out"));  // nothing is written before the sources are checked
    writeConfig("");
    scratch.put("src/book.xml", R"(<book template="page.svg"><page><colour/></page></book>)");
    EXPECT_THROW(build(), std::runtime_error);
    scratch.put("src/book.xml", R"(<book template="../page.svg"/>)");
    EXPECT_THROW(build(), std::runtime_error);
}

}  // namespace
}  // namespace publish
