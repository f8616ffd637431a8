#include "app/publish/BookBuilder.h"

#include <pugixml.hpp>

#include <sstream>
#include <stdexcept>

#include "app/publish/BookLayout.h"
#include "app/publish/BookSource.h"
#include "app/publish/ConfigModule.h"
#include "app/publish/FileIO.h"
#include "app/publish/MediaWriter.h"
#include "app/publish/PageRaster.h"
#include "app/publish/PageTemplate.h"
#include "app/publish/XmlText.h"
#include "engine/ConfigCodec.h"
#include "runtime/display/BitmapData.h"
#include "runtime/values/Value.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

pugi::xml_node childOrNew(pugi::xml_node parent, const char* name) {
    pugi::xml_node child = parent.child(name);
    return child ? child : parent.append_child(name);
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
        if (no > page && !after) after = p;
    }
    if (found) return found;
    pugi::xml_node made = after ? display.insert_child_before("page", after) : display.append_child("page");
    made.append_child("no").text().set(page);
    return made;
}

void addTextItems(pugi::xml_node config, const BookSource& source) {
    const pugi::xml_node display = childOrNew(childOrNew(config, "content"), "display");
    for (size_t i = 0; i < source.pages().size(); ++i) {
        const SourcePage& page = source.pages()[i];
        if (page.paragraphs.empty()) continue;
        pugi::xml_node element = displayPageFor(display, int(i));
        if (element.child("text")) continue;
        element.append_child("text").append_child("source").text().set(page.plainText().c_str());
    }
}

void requireEmpty(const fs::path& out) {
    if (fs::exists(out) && !(fs::is_directory(out) && fs::is_empty(out)))
        throw std::runtime_error(out.string() + ": the book folder must be new or empty");
    fs::create_directories(out);
}

class Writer {
public:
    Writer(const BookSource& source, const fs::path& out) : source_(source), out_(out) {}

    void pages(const BookLayout& layout) {
        const PageTemplate pageTemplate(source_.pageTemplate());
        const int w = layout.width(), h = layout.height();
        for (int i = 0; i < layout.pages(); ++i) {
            const SourcePage& page = source_.pages()[size_t(i)];
            const std::string svg = pageTemplate.expand(page, i, w, h);
            const std::string file = layout.fileName(i) + "." + layout.ext();
            const auto normal = PageRaster::renderSvg(svg, w, h);
            picture(*normal, "data/N/" + file);
            picture(*PageRaster::renderSvg(svg, 2 * w, 2 * h), "data/L/" + file);
            picture(*PageRaster::scaledToHeight(*normal, source_.thumbHeight()),
                    "data/thumbs/" + std::to_string(i + 1) + ".png");
            if (page.vector) text("data/V/" + layout.fileName(i) + ".svg", svg);
        }
    }

    void media() {
        for (const SourceTone& t : source_.tones()) {
            MediaWriter::writeTone(out_ / t.to, t.frequency, t.seconds);
            ++files_;
        }
        for (const SourceClip& c : source_.clips()) {
            MediaWriter::writeClip(out_ / c.to, c.width, c.height, c.seconds);
            ++files_;
        }
    }

    void config(const pugi::xml_document& config, const std::string& ext) {
        std::ostringstream plain;
        config.save(plain, "  ", pugi::format_default, pugi::encoding_utf8);
        text("config.xml", plain.str());
        ConfigModule::write(engine::ConfigCodec::encode(plain.str()), out_ / ("config." + ext));
        ++files_;
    }

    // A source file copied when the source has it.
    void optional(const char* from, const std::string& to) {
        if (fs::exists(source_.folder() / from)) text(to, FileIO::read(source_.folder() / from));
    }

    int files() const { return files_; }

private:
    void picture(const rt::BitmapData& bitmap, const std::string& to) {
        PageRaster::write(bitmap, out_ / to);
        ++files_;
    }
    void text(const std::string& to, const std::string& bytes) {
        FileIO::write(out_ / to, bytes);
        ++files_;
    }

    const BookSource& source_;
    fs::path out_;
    int files_ = 0;
};

}  // namespace

BookBuilder::Summary BookBuilder::build(const fs::path& sourceFolder, const fs::path& out,
                                        const std::string& dataExtension) {
    const BookSource source(sourceFolder);
    const fs::path configFile = sourceFolder / "config.xml";
    pugi::xml_document config;
    XmlText::parse(config, FileIO::read(configFile), configFile.string());
    const BookLayout layout(config.document_element());
    if (size_t(layout.pages()) != source.pages().size())
        throw std::runtime_error(configFile.string() + ": <pages> is " + std::to_string(layout.pages()) + " but " +
                                 BookSource::kManifest + " has " + std::to_string(source.pages().size()) + " pages");
    addTextItems(config.document_element(), source);

    requireEmpty(out);
    Writer writer(source, out);
    writer.pages(layout);
    writer.media();
    writer.config(config, dataExtension);
    writer.optional("settings.xml", "settings." + dataExtension);
    writer.optional("chapters.xml", "chapters/chapters.xml");
    return {layout.pages(), writer.files()};
}

}  // namespace publish
