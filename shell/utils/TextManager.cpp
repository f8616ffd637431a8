/*
 * Loads the book's font modules one after another and builds text fields from option objects.
 * loadFonts fetches the XML list, fontFiles turns it into file names, and loadFont starts one
 * module and is called again by its COMPLETE or IO_ERROR listener until the list runs out; then
 * the stored callback runs. A missing list or a failed font does not stop the chain. index_,
 * files_ and domain_ hold the progress between events, so one run must end before another begins.
 * getText works apart from this chain.
 */
#include "shell/utils/TextManager.h"

#include <algorithm>
#include <sstream>

#include <pugixml.hpp>

#include "runtime/events/Event.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/Loader.h"
#include "runtime/loading/URLLoader.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/text/FontRegistry.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextFormat.h"
#include "shell/Manager.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr const char* kModuleExtension = ".mod";
constexpr double kDefaultSize = 18;
constexpr double kArabicGrowth = 6;

// Anything unknown, an absent option included, comes out as Center.
rt::TextFormatAlign alignFrom(const std::string& text) {
    if (text == "left") return rt::TextFormatAlign::Left;
    if (text == "right") return rt::TextFormatAlign::Right;
    if (text == "justify") return rt::TextFormatAlign::Justify;
    return rt::TextFormatAlign::Center;
}

// An absent option gives nullopt, which leaves the field's own setting alone; an unknown word
// gives None.
std::optional<rt::TextFieldAutoSize> autoSizeFrom(const rt::Value& v) {
    if (v.isNullish()) return std::nullopt;
    const std::string text = v.toString();
    if (text == "left") return rt::TextFieldAutoSize::Left;
    if (text == "center") return rt::TextFieldAutoSize::Center;
    if (text == "right") return rt::TextFieldAutoSize::Right;
    return rt::TextFieldAutoSize::None;
}

}  // namespace

TextManager::TextManager() : mg_(Manager::getInstance()) {}

TextManager::~TextManager() = default;

std::vector<std::string> TextManager::fontFiles(std::string_view text, const std::vector<std::string>& families,
                                               const std::string& url, const Log& log) {
    pugi::xml_document list;
    // Empty text is how a failed list load arrives, so it skips both the parsing and the warning.
    if (!text.empty() && !list.load_buffer(text.data(), text.size())) {
        log("the font list " + url + " is not well-formed XML: only the parameter fonts load");
        // A failed parse can leave part of a tree behind, hence the reset.
        list.reset();
    }
    if (!list.document_element()) list.append_child("fonts");
    // Unindented: indenting a deeply nested list writes a square of its depth in tabs.
    std::ostringstream markup;
    list.save(markup, "", pugi::format_raw);
    for (const std::string& family : families) {
        // A family named anywhere in the list's text counts as present; otherwise an entry is
        // added for it, so a family Foo becomes the file Foo.mod. The text is taken once, before
        // the loop, and does not show entries added here.
        if (markup.str().find(family) != std::string::npos) continue;
        list.document_element().append_child("font").append_attribute("file") = (family + kModuleExtension).c_str();
    }
    std::vector<std::string> files;
    for (pugi::xml_node font : list.document_element().children("font")) {
        const std::string file = font.attribute("file").value();
        if (file.empty()) {
            log("the font list " + url + " has a font entry that names no file; it is passed over");
            continue;
        }
        // Checked before adding, so files never holds more than kMaxFontModules names.
        if (files.size() == kMaxFontModules) {
            log("the font list " + url + " names more than " + std::to_string(kMaxFontModules) +
                " font modules; the rest are not loaded");
            break;
        }
        files.push_back(file);
    }
    return files;
}

void TextManager::loadFonts(std::function<void()> callback) {
    callback_ = std::move(callback);
    const std::string url = mg_.param("dataPath").toString() + "data/fonts/fonts.xml";
    mg_.log("loadFonts " + url);
    listLoader_ = std::make_shared<rt::URLLoader>(rt::URLLoaderDataFormat::Text);
    // The loader holds its own listener, so a strong pointer in there would keep the loader alive
    // for good.
    std::weak_ptr<rt::URLLoader> weak = listLoader_;
    auto takeList = [this, url](const std::string& text) {
        files_ = fontFiles(text, {mg_.param("englishFont").toString(), mg_.param("arabicFont").toString()}, url,
                           [this](const std::string& line) { mg_.log(line); });
        index_ = 0;
        loadFont();
    };
    listLoader_->addEventListener(rt::Event::COMPLETE, [weak, takeList](rt::Event&) {
        if (auto l = weak.lock()) takeList(l->data());
    });
    listLoader_->addEventListener(rt::IOErrorEvent::IO_ERROR, [takeList](rt::Event&) { takeList(""); });
    listLoader_->load(rt::URLRequest(url));
}

void TextManager::loadFont() {
    // The loop only steps over files already in history_; once a load is started the method
    // returns, and the load's listener resumes from the next index.
    while (index_ < files_.size()) {
        const std::string file = files_[index_];
        ++index_;
        if (std::find(history_.begin(), history_.end(), file) != history_.end()) {
            mg_.log("Font already loaded: " + file);
            continue;
        }
        // Entered before the load, so a file that fails is not tried again either.
        history_.push_back(file);
        rt::Value request = rt::ValueObject{{"url", mg_.param("dataPath").toString() + "data/fonts/" + file}};
        mg_.hook("loadAsset", {rt::Value("font"), request});
        // Each module gets a fresh domain, which fontLoaded reads before loadFont replaces it.
        domain_ = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
        fontLoader_ = std::make_shared<rt::Loader>();
        fontLoader_->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [this, file](rt::Event&) {
            fontLoaded(file);
            loadFont();
        });
        fontLoader_->contentLoaderInfo()->addEventListener(rt::IOErrorEvent::IO_ERROR, [this](rt::Event& e) {
            auto* io = dynamic_cast<rt::IOErrorEvent*>(&e);
            mg_.log("io error" + (io ? ": " + io->text() : std::string()));
            loadFont();
        });
        fontLoader_->load(rt::URLRequest(request.get("url").toString()), rt::LoaderContext{domain_});
        return;
    }
    // The callback is moved out and cleared before it runs, so it runs once and may itself call
    // loadFonts with a new one.
    if (auto done = std::move(callback_)) {
        callback_ = nullptr;
        done();
    }
}

void TextManager::fontLoaded(const std::string& file) {
    // The module's faces were registered with the text engine as it loaded; each face class
    // names its family, and a face whose family the text engine does not know is reported.
    for (const char* name : kFaceNames) {
        if (!domain_->hasDefinition(name)) continue;
        // Exceptions are caught per face, so one that cannot be created does not hold up the
        // others.
        try {
            auto face = domain_->create(name);
            const std::string family = face ? face->field("family").toString() : "";
            if (family.empty() || !rt::FontRegistry::instance().hasFamily(family)) {
                mg_.log("font " + file + ": the face " + std::string(name) + " names no registered family");
                continue;
            }
            registered_.push_back({file, name, family});
        } catch (const std::exception& e) {
            mg_.log("font " + file + ": " + name + ": " + e.what());
        }
    }
}

// Drops the domain of the latest module; history_ stays, so its file is still skipped later.
void TextManager::dispose() { domain_.reset(); }

std::shared_ptr<rt::DisplayObject> TextManager::getText(const rt::Value& options) {
    auto field = std::make_shared<rt::TextField>();
    const std::string text = options.get("text").isNullish() ? "" : options.get("text").toString();
    field->setText(options.get("langConvert").toBoolean() ? mg_.langText(text) : text);
    if (!options.get("width").isNullish()) field->setWidth(options.get("width").toNumber());
    field->setSelectable(options.get("selectable").toBoolean());
    field->setMultiline(options.get("multiline").toBoolean());
    field->setWordWrap(options.get("wordWrap").toBoolean());
    field->setMouseEnabled(options.get("mouseEnabled").toBoolean());
    field->setTextColor(uint32_t(options.get("color").toInteger(0)));
    if (auto autoSize = autoSizeFrom(options.get("autoSize"))) field->setAutoSize(*autoSize);

    // With a source field, its default format is only the starting point: font, size, alignment
    // and bold are overwritten below.
    auto source = std::dynamic_pointer_cast<rt::TextField>(options.get("format").displayObject());
    rt::TextFormat format = source ? source->defaultTextFormat() : field->defaultTextFormat();
    format.font = options.get("font").isNullish() ? mg_.param("englishFont").toString() : options.get("font").toString();
    const double size = options.get("size").toNumber();
    // Zero, negative and not-a-number sizes all fail the test and become 18.
    format.size = size > 0 ? size : kDefaultSize;
    format.align = alignFrom(options.get("align").toString());
    format.bold = options.get("bold").toBoolean();
    // Replaces even a font given in the options and enlarges the size: 18 becomes 24.
    if (InterfaceText::arabic()) InterfaceText::applyFont(format, kArabicGrowth);
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);
    // textObject asks for the live field; otherwise the caller gets the engine's picture, or the
    // field when none can be drawn.
    return options.get("textObject").toBoolean() ? field : InterfaceText::render(field);
}

}  // namespace shell
