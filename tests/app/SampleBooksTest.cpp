// Checks the sample books that the build makes from assets/books with the publishing tool.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <set>
#include <sstream>

#include "app/publish/FileIO.h"
#include "app/publish/PageRaster.h"
#include "engine/ConfigCodec.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/media/MediaDecoder.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModuleLoader.h"

namespace publish {
namespace {

namespace fs = std::filesystem;

// The build must define READER_BOOKS_DIR as a string naming the folder of finished books.
const fs::path kBooks = READER_BOOKS_DIR;

// Returns the element's text without surrounding white space. A missing element gives an empty
// text, because pugixml answers for a null node with "". For " 12 " the first kept index is 1 and
// the last is 2, so two characters are taken.
std::string text(const pugi::xml_node& node, const char* path) {
    std::string t = node.first_element_by_path(path).child_value();
    const size_t begin = t.find_first_not_of(" \t\r\n");
    return begin == std::string::npos ? "" : t.substr(begin, t.find_last_not_of(" \t\r\n") - begin + 1);
}

// A missing or non-numeric element reads as 0, so an absent pagesOffset means no shift.
int number(const pugi::xml_node& node, const char* path) { return std::atoi(text(node, path).c_str()); }

// A built book folder with its plain config.
class SampleBook {
public:
    // A failed load is recorded without stopping, since a constructor cannot use the ASSERT
    // macros. The root is then null and pages() gives 0.
    explicit SampleBook(const std::string& name) : folder(kBooks / name) {
        EXPECT_TRUE(config.load_file((folder / "config.xml").c_str())) << folder;
        root = config.document_element();
    }

    int pages() const { return number(root, "pages"); }
    // Exceptions count pages from 0, without pagesOffset. If several entries name the same page,
    // the last one decides.
    bool hardPage(int page) const {
        bool hard = false;
        for (const pugi::xml_node& e : root.first_element_by_path("content/exceptions").children("page"))
            if (number(e, "no") == page) hard = text(e, "hard") == "true";
        return hard;
    }
    // The page's file name, worked out here on its own: an exception's filename, else the
    // pattern, the zero fill to `digits` and the page number plus pagesOffset.
    std::string fileName(int page) const {
        std::ostringstream name;
        // The width applies to the next output alone, so it is set after the pattern. In the
        // Arabic book page 11 becomes 12 with the offset of 1, and three digits make it "page012".
        name << text(root, "content/attr/pattern") << std::setfill('0') << std::setw(number(root, "content/attr/digits"))
             << page + number(root, "pagesOffset");
        std::string stem = name.str();
        // An exception may only mark a page as hard and have no filename, in which case the
        // regular name stays. The extension is added to either kind of name.
        for (const pugi::xml_node& e : root.first_element_by_path("content/exceptions").children("page"))
            if (number(e, "no") == page) stem = text(e, "filename").empty() ? name.str() : text(e, "filename");
        return stem + "." + text(root, "content/attr/ext");
    }
    // Collects the items of one kind from each page's display list in document order, dropping
    // which page they belong to. The nodes are handles into config and must not outlive the book.
    std::vector<pugi::xml_node> items(const char* kind) const {
        std::vector<pugi::xml_node> found;
        for (const pugi::xml_node& p : root.first_element_by_path("content/display").children("page"))
            for (const pugi::xml_node& item : p.children(kind)) found.push_back(item);
        return found;
    }

    fs::path folder;
    pugi::xml_document config;
    // This is a handle into config, which owns the tree, so the two have to stay together in one
    // object.
    pugi::xml_node root;
};

const char* const kBookNames[] = {"arabic-geography", "english-coast"};

TEST(SampleBooks, EveryPageHasItsNormalLargeAndThumbnailPictures) {
    for (const char* name : kBookNames) {
        SCOPED_TRACE(name);
        const SampleBook book(name);
        // A book whose config failed to load has 0 pages and stops here, before the loop could
        // pass without checking anything.
        ASSERT_GT(book.pages(), 0);
        const int width = number(book.root, "width"), height = number(book.root, "height");
        std::set<std::string> expected;
        for (int i = 0; i < book.pages(); ++i) {
            SCOPED_TRACE(book.fileName(i));
            expected.insert(book.fileName(i));
            const auto normal = PageRaster::read(book.folder / "data/N" / book.fileName(i));
            const auto large = PageRaster::read(book.folder / "data/L" / book.fileName(i));
            // Thumbnails are numbered by position from 1 and are always .png, whatever pattern,
            // offset or exception names the page itself. Page 0 has 1.png.
            const auto thumb = PageRaster::read(book.folder / "data/thumbs" / (std::to_string(i + 1) + ".png"));
            EXPECT_EQ(normal->width(), width);
            EXPECT_EQ(normal->height(), height);
            EXPECT_EQ(large->width(), 2 * width);
            EXPECT_EQ(large->height(), 2 * height);
            EXPECT_EQ(thumb->height(), 120);
            // The width follows the page's proportions and may be off by one pixel from rounding.
            // A page of 600 by 800 would give 90.
            EXPECT_NEAR(thumb->width(), 120.0 * width / height, 1);
        }
        // Folder iteration has no fixed order, so the names are compared as sets. A leftover
        // picture fails this as surely as a missing one.
        std::set<std::string> normalFiles;
        for (const fs::directory_entry& e : fs::directory_iterator(book.folder / "data/N"))
            normalFiles.insert(e.path().filename().string());
        EXPECT_EQ(normalFiles, expected);  // nothing more, nothing less
    }
}

// The other tests find their files through fileName, so these written-out names check that helper
// as well as the configs.
TEST(SampleBooks, FileNamesFollowTheConfig) {
    const SampleBook arabic("arabic-geography");
    EXPECT_EQ(arabic.fileName(0), "page001.jpg");
    EXPECT_EQ(arabic.fileName(11), "page012.jpg");
    const SampleBook english("english-coast");
    EXPECT_EQ(english.fileName(0), "coast-1.png");
    // An exception replaces the whole stem, number included, while the extension still comes from
    // the config.
    EXPECT_EQ(english.fileName(1), "foreword.png");
    // The zero fill only widens short numbers, so page 9 with its offset gives the full 10.
    EXPECT_EQ(english.fileName(9), "coast-10.png");
}

// Loads config.dat as a module, takes the text from its root's "xml" field and decodes it. The
// result must equal config.xml byte for byte, so even a change in white space fails.
TEST(SampleBooks, StoredConfigLoadsAndUnscramblesToThePlainOne) {
    for (const char* name : kBookNames) {
        SCOPED_TRACE(name);
        const fs::path folder = kBooks / name;
        const auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
        const rt::ModuleResult loaded =
            rt::ModuleLoader::load(rt::ModuleFile::archive(folder / "config.dat"), rt::LoaderContext{domain});
        // The root is used right below, so a failed load has to end the test here with the
        // loader's message.
        ASSERT_NE(loaded.root, nullptr) << loaded.error;
        EXPECT_EQ(engine::ConfigCodec::decode(loaded.root->field("xml").toString()),
                  FileIO::read(folder / "config.xml"));
    }
}

TEST(SampleBooks, ArabicBookIsRightToLeftWithHardCoversAndSearchableText) {
    const SampleBook book("arabic-geography");
    EXPECT_EQ(text(book.root, "rtl"), "true");
    EXPECT_EQ(text(book.root, "transition"), "PageFlip");
    EXPECT_EQ(number(book.root, "pagesOffset"), 1);
    EXPECT_EQ(number(book.root, "content/attr/digits"), 3);
    EXPECT_TRUE(book.hardPage(0));
    EXPECT_TRUE(book.hardPage(book.pages() - 1));
    // An inner page must be soft, or a config that marks every page hard would pass the two checks
    // above.
    EXPECT_FALSE(book.hardPage(1));
    const auto texts = book.items("text");
    // More than half as many text items as pages are required. Multiplying avoids the rounding of
    // a division: with 12 pages it takes at least 7 items.
    EXPECT_GT(texts.size() * 2, size_t(book.pages()));
    // at() throws if there are fewer than three items, where plain indexing would read past the
    // end.
    EXPECT_NE(std::string(texts.at(2).child_value("source")).find("\u0627\u0644\u0623\u0646\u0647\u0627\u0631"),
              std::string::npos);  // "the rivers", on its page
}

TEST(SampleBooks, EnglishBookItemsPointAtPagesAndFilesThatExist) {
    const SampleBook book("english-coast");
    EXPECT_EQ(text(book.root, "rtl"), "false");
    EXPECT_EQ(text(book.root, "transition"), "PageSlide");
    std::set<std::string> actions;
    for (const pugi::xml_node& btn : book.items("btn")) {
        actions.insert(text(btn, "action"));
        if (text(btn, "action") == "internal") {
            EXPECT_LT(number(btn, "target"), book.pages());
        } else {
            // Searching backwards from position 0 can only match at the start, so this is a test
            // for the prefix.
            EXPECT_EQ(text(btn, "target").rfind("https://", 0), 0u);
        }
    }
    // Both kinds must have occurred, which also proves that the loop above met buttons of each
    // kind.
    EXPECT_EQ(actions, (std::set<std::string>{"internal", "external"}));
    // A loop over an empty list passes, so the presence of zoom items is checked first.
    EXPECT_FALSE(book.items("zoom").empty());
    for (const pugi::xml_node& zoom : book.items("zoom")) EXPECT_GT(std::atof(text(zoom, "factor").c_str()), 1);

    const struct {
        const char* kind;
        const char* folder;
        rt::MediaKind media;
    } media[] = {{"audio", "data/audio", rt::MediaKind::Audio}, {"video", "data/video", rt::MediaKind::Video}};
    for (const auto& m : media) {
        const auto items = book.items(m.kind);
        ASSERT_FALSE(items.empty()) << m.kind;
        for (const pugi::xml_node& item : items) {
            rt::MediaDecoder decoder;
            std::string error;
            EXPECT_TRUE(decoder.open((book.folder / m.folder / text(item, "source")).string(), m.media, error))
                << error;
            // The length is in milliseconds, so a clip has to last more than half a second; merely
            // opening is not enough.
            EXPECT_GT(decoder.durationMs(), 500);
        }
    }
    // The vector page is the same drawing at the page size.
    const auto vector = PageRaster::read(book.folder / "data/V/coast-7.svg");
    EXPECT_EQ(vector->width(), number(book.root, "width"));
    EXPECT_EQ(vector->height(), number(book.root, "height"));
}

TEST(SampleBooks, SettingsAndChaptersAgreeWithTheConfig) {
    for (const char* name : kBookNames) {
        SCOPED_TRACE(name);
        const SampleBook book(name);
        pugi::xml_document settings, chapters;
        ASSERT_TRUE(settings.load_file((book.folder / "settings.dat").c_str()));
        ASSERT_TRUE(chapters.load_file((book.folder / "chapters/chapters.xml").c_str()));
        EXPECT_EQ(number(settings.document_element(), "pages"), book.pages());
        EXPECT_EQ(text(settings.document_element(), "rtl"), text(book.root, "rtl"));
        // The query picks chapters with no chapter inside them. Chapters that group others are
        // left out, so they need no page of their own.
        for (const pugi::xpath_node& leaf : chapters.select_nodes("//chapter[not(chapter)]")) {
            // A leaf without the attribute yields -1 and fails the next check, where a default of
            // 0 would pass as the first page.
            const int page = leaf.node().attribute("page").as_int(-1);
            EXPECT_GE(page, 0);
            EXPECT_LT(page, book.pages());
        }
    }
}

}  // namespace
}  // namespace publish
