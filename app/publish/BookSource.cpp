/*
 * Loads a book's manifest and the page template it names into plain structs that the builder draws
 * from. Element wraps an XML node and gives the parsing its strictness: its constructor refuses
 * unknown attributes, and its getters apply fallbacks and ranges. Errors carry the manifest's path
 * and the element's name. The first problem throws out of the BookSource constructor, so a
 * half-read source is not available to callers.
 */
#include "app/publish/BookSource.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

#include "app/publish/FileIO.h"
#include "app/publish/XmlText.h"
#include "runtime/values/Value.h"
#include "runtime/modules/ModuleFile.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

// Reads one element of the manifest, refusing what it does not know.
class Element {
public:
    // `label_` and `node_` are set before the body runs, which `fail` relies on. To support a new
    // attribute, add it to the caller's list, or this check refuses it.
    Element(const pugi::xml_node& node, std::string label, std::initializer_list<const char*> attributes)
        : node_(node), label_(std::move(label)) {
        for (const pugi::xml_attribute& a : node.attributes())
            if (std::none_of(attributes.begin(), attributes.end(), [&](const char* n) { return a.name() == std::string(n); }))
                fail("unknown attribute \"" + std::string(a.name()) + "\"");
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(label_ + ": <" + node_.name() + ">: " + what);
    }
    std::string text(const char* name, const std::string& fallback = {}) const {
        const pugi::xml_attribute a = node_.attribute(name);
        // The fallback stands for an absent attribute; one that is present but empty gives an
        // empty string.
        return a ? std::string(a.value()) : fallback;
    }
    double number(const char* name, double fallback, double min, double max) const {
        // The fallback is returned without a range check, so callers must pass one that is valid.
        if (!node_.attribute(name)) return fallback;
        const double n = rt::Value::stringToNumber(text(name));
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
        // along with numbers out of range.
        if (!(n >= min && n <= max))
            fail("\"" + std::string(name) + "\" must be a number from " + rt::Value::numberToString(min) + " to " +
                 rt::Value::numberToString(max));
        return n;
    }
    int whole(const char* name, int fallback, int min, int max) const {
        const double n = number(name, fallback, min, max);
        // The range was checked by `number`, so the cast below can't overflow; "12.5" is refused
        // rather than cut to 12.
        if (n != std::floor(n)) fail("\"" + std::string(name) + "\" must be a whole number");
        return int(n);
    }
    // A path inside the book folder.
    std::string path(const char* name) const {
        const std::string p = text(name);
        // Checked before the path is joined to a folder, so callers can append the result
        // directly.
        if (const std::string problem = rt::ModuleFile::pathProblem(p); !problem.empty())
            fail("\"" + std::string(name) + "\": " + problem);
        return p;
    }

private:
    pugi::xml_node node_;
    std::string label_;
};

// Trims the lines and drops blank ones, so indentation in the XML doesn't reach the page: the
// lines "  One two", "" and "  three" become "One two" and "three".
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);)
        if (std::string t = XmlText::trimmed(line); !t.empty()) out.push_back(std::move(t));
    return out;
}

SourcePage readPage(const pugi::xml_node& node, const std::string& label) {
    const Element e(node, label, {"kind", "figure", "vector"});
    SourcePage page;
    // Passing the struct's own value as the fallback keeps the default kind in one place, in
    // SourcePage.
    page.kind = e.text("kind", page.kind);
    page.figure = e.text("figure");
    // The exact text "true" is needed; "1" or "yes" leaves the page without an SVG file.
    page.vector = e.text("vector") == "true";
    for (const pugi::xml_node& child : node.children()) {
        // Skips comments and stray text between elements; an unknown element, however, is an
        // error.
        if (child.type() != pugi::node_element) continue;
        const std::string name = child.name();
        if (name == "title") page.title = XmlText::trimmed(child.child_value());
        else if (name == "p") page.paragraphs.push_back(lines(child.child_value()));
        else e.fail("unknown element <" + name + ">");
    }
    return page;
}

}  // namespace

// Joins the lines of a paragraph with spaces and puts a newline before each paragraph. Title
// "Dawn" with paragraphs {"One two", "three"} and {"Four"} gives "Dawn", "One two three" and
// "Four" on three lines. Without a title the text starts with a newline.
std::string SourcePage::plainText() const {
    std::string text = title;
    for (const std::vector<std::string>& p : paragraphs) {
        text += '\n';
        for (size_t i = 0; i < p.size(); ++i) text += (i ? " " : "") + p[i];
    }
    return text;
}

BookSource::BookSource(const fs::path& folder) : folder_(folder) {
    const fs::path manifest = folder / kManifest;
    const std::string label = manifest.string();
    const std::string xml = FileIO::read(manifest);
    pugi::xml_document doc;
    XmlText::parse(doc, xml, label);
    const pugi::xml_node root = doc.child("book");
    if (!root) throw std::runtime_error(label + ": the root element must be <book>");
    const Element book(root, label, {"template", "thumbHeight"});
    // The template path is relative to the source folder, and an unreadable template stops the
    // load before the pages are read.
    template_ = FileIO::read(folder / book.path("template"));
    thumbHeight_ = book.whole("thumbHeight", thumbHeight_, 16, 1024);
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string name = child.name();
        if (name == "page") {
            // Document order is page order: the first page element becomes page 0, whatever media
            // elements stand between pages.
            pages_.push_back(readPage(child, label));
        } else if (name == "tone") {
            const Element e(child, label, {"to", "frequency", "seconds"});
            // The fallbacks repeat the defaults in SourceTone, as those of clips do in SourceClip;
            // change both together.
            tones_.push_back({e.path("to"), e.number("frequency", 440, 20, 20000), e.number("seconds", 1, 0.05, 60)});
        } else if (name == "clip") {
            const Element e(child, label, {"to", "width", "height", "seconds"});
            clips_.push_back({e.path("to"), e.whole("width", 160, 16, 1920), e.whole("height", 120, 16, 1080),
                              e.number("seconds", 2, 0.1, 60)});
        } else {
            book.fail("unknown element <" + name + ">");
        }
    }
}

}  // namespace publish
