/*
 * Turns a source folder into a finished book folder. `build` picks one of two paths by whether the
 * manifest exists, and both run the same way: get a config, derive a BookLayout from it, render
 * the pages through a Writer, then write the config and the extra files. The Writer takes page
 * file names from the layout, so pictures land where the reader will look for them, and it keeps
 * the running file count for the summary. The config has to come after the pages, because writing
 * it first checks that the page files exist. Output goes to a staging folder that is committed
 * last.
 */
#include "app/publish/BookBuilder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "app/publish/BookLayout.h"
#include "app/publish/BookSource.h"
#include "app/publish/ConfigCheck.h"
#include "app/publish/ConfigModule.h"
#include "app/publish/FileIO.h"
#include "app/publish/MediaWriter.h"
#include "app/publish/PageRaster.h"
#include "app/publish/PageTemplate.h"
#include "app/publish/PictureSource.h"
#include "app/publish/StagedOutput.h"
#include "app/publish/TemplatePictures.h"
#include "app/publish/XmlText.h"
#include "engine/ConfigCodec.h"
#include "runtime/display/BitmapData.h"
#include "runtime/values/Value.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

// The least zero padding in page file names of a picture book; longer numbers widen it, see
// digitsFor.
constexpr int kMinDigits = 3;
// The most pixels per page pixel that a picture book's large page gets.
constexpr double kLargeScale = 2;

// pugi nodes are handles into the document, so a child appended through this by-value `parent`
// becomes part of the caller's config.
pugi::xml_node childOrNew(pugi::xml_node parent, const char* name) {
    pugi::xml_node child = parent.child(name);
    return child ? child : parent.append_child(name);
}

// The element `name` of `parent` holding `value` alone.
void setChild(pugi::xml_node parent, const char* name, const std::string& value) {
    // An existing element is emptied first, so old text, comments or nested elements can't remain
    // beside the new value.
    pugi::xml_node child = childOrNew(parent, name);
    while (child.first_child()) child.remove_child(child.first_child());
    child.text().set(value.c_str());
}

int pageNumber(const pugi::xml_node& displayPage) {
    return int(rt::Value::stringToNumber(XmlText::at(displayPage, "no")));
}

// The display element of `page` (the last one, as the reader takes it), made in page order when
// there is none.
pugi::xml_node displayPageFor(pugi::xml_node display, int page) {
    pugi::xml_node found, after;
    for (const pugi::xml_node& p : display.children("page")) {
        const int no = pageNumber(p);
        if (no == page) found = p;
        // Remembers the first element with a higher number as the insertion point: with pages 0
        // and 3 present, page 2 goes in before 3. The scan still runs to the end, since a later
        // element may match `page`.
        if (no > page && !after) after = p;
    }
    if (found) return found;
    pugi::xml_node made = after ? display.insert_child_before("page", after) : display.append_child("page");
    made.append_child("no").text().set(page);
    return made;
}

// A `text` item with the page's words for every page that has words and no text item.
void addTextItems(pugi::xml_node config, const std::vector<std::string>& texts) {
    const pugi::xml_node display = childOrNew(childOrNew(config, "content"), "display");
    for (size_t i = 0; i < texts.size(); ++i) {
        // Blank pages are skipped before displayPageFor is called, so they don't gain an empty
        // display element.
        if (XmlText::trimmed(texts[i]).empty()) continue;
        pugi::xml_node element = displayPageFor(display, int(i));
        // A text item already in the config wins over the words from the source.
        if (element.child("text")) continue;
        element.append_child("text").append_child("source").text().set(texts[i].c_str());
    }
}

// A source XML file as UTF-8, once it parses.
std::string checkedXml(const fs::path& file, pugi::xml_document& doc) {
    return ConfigCheck::parse(doc, FileIO::read(file), file.string());
}

// The table of contents: its chapters' pages must be pages of the book ("NaN" heads a group).
std::string checkedContents(const fs::path& file, int pages) {
    pugi::xml_document doc;
    const std::string text = checkedXml(file, doc);
    for (const pugi::xpath_node& chapter : doc.select_nodes("//chapter[@page]")) {
        const std::string page = chapter.node().attribute("page").value();
        const double n = rt::Value::stringToNumber(page);
        // A page that is not a number is a group heading with no target, so the range check
        // doesn't apply.
        if (std::isnan(n)) continue;
        // Pages count from 0: in a book of 12 pages "11" passes, while "12", "-1" and "1.5" are
        // refused.
        if (n < 0 || n >= pages || n != std::floor(n))
            throw std::runtime_error(file.string() + ": <chapter page=\"" + page + "\">: the book's pages are 0 to " +
                                     std::to_string(pages - 1));
    }
    return text;
}

// Writes one book below `out_`, counting files as it goes. Call `page` for the book's pages before
// `config`, which refuses a book whose page files are absent. The layout is held by reference and
// must outlive the Writer.
class Writer {
public:
    Writer(const fs::path& out, const BookLayout& layout, int thumbHeight)
        : out_(out), layout_(layout), thumbHeight_(thumbHeight) {}

    void page(int i, const rt::BitmapData& normal, const rt::BitmapData& large) {
        const BookLayout::Files files = layout_.files(i);
        // There is no path when a page's content is not a file, for instance when an exception in
        // the config gives that page the source "class". Both paths are checked before the first
        // picture is written.
        if (!files.normal || !files.large)
            throw std::runtime_error("config: <content/attr/source>: page " + std::to_string(i) +
                                     " is not made from files, so there is nowhere to put its pictures");
        picture(normal, *files.normal);
        picture(large, *files.large);
        // The thumbnail is scaled from the normal picture, not the large one, and its name comes
        // from the page number rather than from the config's naming.
        picture(*PageRaster::scaledToHeight(normal, thumbHeight_), BookLayout::thumbnailFile(i));
    }

    void text(const std::string& to, const std::string& bytes) {
        FileIO::write(out_ / to, bytes);
        ++files_;
    }

    // The plain and the scrambled config, after checking that the reader finds every page file.
    void config(const pugi::xml_document& config, const std::string& ext) {
        // Looks on disk, so the page files must already be written. A config with a remote folder
        // passes without this check.
        ConfigCheck::require(ConfigCheck::fileProblems(layout_, out_, "config.xml"));
        // Serialized once and used for both files, so the scrambled config holds exactly the text
        // of the plain one.
        std::ostringstream plain;
        config.save(plain, "  ", pugi::format_default, pugi::encoding_utf8);
        text("config.xml", plain.str());
        ConfigModule::write(engine::ConfigCodec::encode(plain.str()), out_ / ("config." + ext));
        ++files_;
    }

    // The settings and the table of contents, when the source has them.
    void extras(const fs::path& source, const std::string& ext) {
        pugi::xml_document doc;
        if (fs::exists(source / "settings.xml"))
            text("settings." + ext, checkedXml(source / "settings.xml", doc));
        // The layout's page count is the limit for chapter targets, so contents pointing past the
        // end of the book stop the build.
        if (fs::exists(source / "chapters.xml"))
            text("chapters/chapters.xml", checkedContents(source / "chapters.xml", layout_.pages()));
    }

    // Adds files that were written without going through this Writer, such as tones and clips.
    void count(int files) { files_ += files; }
    int files() const { return files_; }

private:
    void picture(const rt::BitmapData& bitmap, const std::string& to) {
        PageRaster::write(bitmap, out_ / to);
        ++files_;
    }

    fs::path out_;
    const BookLayout& layout_;
    int thumbHeight_;
    int files_ = 0;
};

// --- from a readable source with a page template

BookBuilder::Summary buildFromTemplate(const fs::path& sourceFolder, const fs::path& out,
                                       const BookBuilder::Options& options) {
    // Throws on a bad manifest before anything is drawn.
    const BookSource source(sourceFolder);
    const fs::path configFile = sourceFolder / "config.xml";
    pugi::xml_document config;
    ConfigCheck::parse(config, FileIO::read(configFile), configFile.string());
    const BookLayout layout(config.document_element(), configFile.string());
    // Asks the config itself, because BookLayout replaces an empty ext with the engine's default
    // module extension and its ext() would hide the omission.
    if (XmlText::at(config.document_element(), "content/attr/ext").empty())
        throw std::runtime_error(configFile.string() + ": <content/attr/ext>: is empty; drawn pages are png or jpg");
    // The loop below indexes the manifest's pages by the layout's page numbers, so the two counts
    // must agree.
    if (size_t(layout.pages()) != source.pages().size())
        throw std::runtime_error(configFile.string() + ": <pages> is " + std::to_string(layout.pages()) + " but " +
                                 BookSource::kManifest + " has " + std::to_string(source.pages().size()) + " pages");
    std::vector<std::string> texts;
    // A page without paragraphs gives an empty string even when it has a title, so a cover with
    // just a title gets no text item. The entry is still pushed to keep index and page number in
    // step.
    for (const SourcePage& page : source.pages()) texts.push_back(page.paragraphs.empty() ? "" : page.plainText());
    // Changes the document after the layout was read from it; that is fine because the layout
    // takes nothing from content/display.
    addTextItems(config.document_element(), texts);

    const PageTemplate pageTemplate(
        TemplatePictures::inlined(source.pageTemplate(), sourceFolder, (sourceFolder / "book.xml").string()));
    // The thumbnail height comes from the manifest here; options.thumbHeight applies to picture
    // books.
    Writer writer(out, layout, source.thumbHeight());
    const int w = layout.width(), h = layout.height();
    for (int i = 0; i < layout.pages(); ++i) {
        const SourcePage& page = source.pages()[size_t(i)];
        const std::string svg = pageTemplate.expand(page, i, w, h);
        // The SVG is rendered separately at both sizes instead of enlarging the normal picture, so
        // the large page gains real detail.
        writer.page(i, *PageRaster::renderSvg(svg, w, h), *PageRaster::renderSvg(svg, 2 * w, 2 * h));
        if (page.vector) writer.text("data/V/" + layout.fileName(i) + ".svg", svg);
    }
    for (const SourceTone& t : source.tones()) MediaWriter::writeTone(out / t.to, t.frequency, t.seconds);
    for (const SourceClip& c : source.clips()) MediaWriter::writeClip(out / c.to, c.width, c.height, c.seconds);
    // MediaWriter wrote these directly, so they are added to the count by hand.
    writer.count(int(source.tones().size() + source.clips().size()));
    writer.config(config, options.dataExtension);
    writer.extras(sourceFolder, options.dataExtension);
    return {layout.pages(), writer.files()};
}

// --- from a folder of page pictures

PageRaster::Size pageBox(const PictureSource& source, const BookBuilder::Options& options) {
    // A missing side follows the pictures' common proportions. With a common size of 1600 x 2000
    // the ratio is 0.8, so width 800 gives height 1000 and height 500 gives width 400. When both
    // sides are given they are used as they are.
    const PageRaster::Size common = source.commonSize();
    const double ratio = double(common.width) / common.height;
    // Rounds to the nearest pixel but not below 1, so an extreme ratio can't produce an empty
    // page.
    const auto whole = [](double v) { return std::max(1, int(std::lround(v))); };
    if (options.width && options.height) return {options.width, options.height};
    if (options.width) return {options.width, whole(options.width / ratio)};
    if (options.height) return {whole(options.height * ratio), options.height};
    // Capped at 1, so small pictures are not enlarged. 1600 x 2000 is scaled by 1024 / 2000 =
    // 0.512 to 819 x 1024.
    const double scale = std::min(1.0, double(BookBuilder::kReadingHeight) / common.height);
    return {whole(common.width * scale), whole(common.height * scale)};
}

// Wide enough for the largest page number: 12 gives 3 digits by the minimum, 1000 gives 4.
int digitsFor(int largestNumber) { return std::max(kMinDigits, int(std::to_string(largestNumber).size())); }

// The config: the source's own when it has one, with the page count, size and file naming set.
void writePictureConfig(pugi::xml_document& config, const PictureSource& source, PageRaster::Size box,
                        const std::string& format) {
    const fs::path base = source.folder() / "config.xml";
    if (fs::exists(base)) ConfigCheck::parse(config, FileIO::read(base), base.string());
    else config.append_child("config");
    pugi::xml_node root = config.document_element();
    const int pages = int(source.pages().size());
    setChild(root, "pages", std::to_string(pages));
    setChild(root, "width", std::to_string(box.width));
    setChild(root, "height", std::to_string(box.height));
    // Offset and transition are defaults that yield to the source's config, unlike the count, size
    // and naming, which are overwritten.
    if (XmlText::at(root, "pagesOffset").empty()) setChild(root, "pagesOffset", "1");
    if (XmlText::at(root, "transition").empty()) setChild(root, "transition", "PageSlide");
    // Read back after the default is in place, so it is the offset the file names will really use.
    const int offset = rt::toIntSafe(rt::Value::stringToNumber(XmlText::at(root, "pagesOffset")));
    const pugi::xml_node attr = childOrNew(childOrNew(root, "content"), "attr");
    setChild(attr, "source", "file");
    setChild(attr, "pattern", "page");
    // The last page is pages - 1 and the offset is added to it: 1000 pages with offset 1 end at
    // 1000, so names get 4 digits.
    setChild(attr, "digits", std::to_string(digitsFor(pages - 1 + offset)));
    setChild(attr, "ext", format);
    std::vector<std::string> texts;
    for (const PictureSource::Page& p : source.pages()) texts.push_back(p.text);
    addTextItems(root, texts);
}

BookBuilder::Summary buildFromPictures(const fs::path& sourceFolder, const fs::path& out,
                                       const BookBuilder::Options& options) {
    // Checked before the folder is read, since the format becomes the extension of the page files.
    if (options.pictureFormat != "jpg" && options.pictureFormat != "png")
        throw std::runtime_error("--format is jpg or png, not \"" + options.pictureFormat + "\"");
    const PictureSource source(sourceFolder);
    const PageRaster::Size box = pageBox(source, options);
    pugi::xml_document config;
    writePictureConfig(config, source, box, options.pictureFormat);
    // Built from the finished config, so a source config with bad values is refused here, before
    // the first page is written.
    const BookLayout layout(config.document_element(), (sourceFolder / "config.xml").string());
    Writer writer(out, layout, options.thumbHeight);
    for (int i = 0; i < layout.pages(); ++i) {
        const PictureSource::Page& page = source.pages()[size_t(i)];
        const auto picture = PageRaster::read(page.picture);
        // As many picture pixels a page pixel as the picture has, up to twice the reading size.
        const double own = std::min(double(picture->width()) / box.width, double(picture->height()) / box.height);
        // For a box of 819 x 1024, a 1600 x 2000 picture has a factor of about 1.95 and keeps 1600
        // x 2000. One of 4000 x 5000 is held to 2, giving 1638 x 2048, and one of 600 x 750 is
        // raised to 1, so its large page equals the box.
        const double large = std::clamp(own, 1.0, kLargeScale);
        const int lw = std::max(1, int(std::lround(box.width * large)));
        const int lh = std::max(1, int(std::lround(box.height * large)));
        writer.page(i, *PageRaster::fitted(*picture, box.width, box.height), *PageRaster::fitted(*picture, lw, lh));
    }
    writer.config(config, options.dataExtension);
    writer.extras(sourceFolder, options.dataExtension);
    return {layout.pages(), writer.files()};
}

}  // namespace

BookBuilder::Summary BookBuilder::build(const fs::path& source, const fs::path& out, const Options& options) {
    if (!fs::is_directory(source)) throw std::runtime_error(source.string() + ": not a folder");
    // The manifest decides: a folder holding it is built from the template even if it also
    // contains pictures.
    const bool fromTemplate = fs::exists(source / BookSource::kManifest);
    if (fromTemplate && (options.width || options.height))
        throw std::runtime_error("--width and --height apply to a folder of pictures; " +
                                 (source / BookSource::kManifest).string() + " makes the pages from its config");
    // Created after the argument checks. Both builders are handed staged.path() instead of `out`,
    // and an exception from them skips the commit.
    StagedOutput staged(out, options.replace);
    fs::create_directories(staged.path());
    const Summary made = fromTemplate ? buildFromTemplate(source, staged.path(), options)
                                      : buildFromPictures(source, staged.path(), options);
    staged.commit();
    return made;
}

}  // namespace publish
