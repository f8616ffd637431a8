#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/values/Value.h"

namespace rt {
class ClassDomain;
class DisplayObject;
class Loader;
class URLLoader;
}  // namespace rt

namespace shell {

class Manager;

// The font loader and text-block factory. loadFonts works through data/fonts/fonts.xml and the two
// font parameters, one font module at a time, each once, each into a domain of its own; getText
// makes a text field from a few options and has the engine's renderer draw it.
class TextManager {
public:
    // One face a font module defined, as it was registered.
    struct Face {
        std::string file;   // the module's file name in the font list
        std::string name;   // "regular", "bold", "italic" or "boldItalic"
        std::string family; // the face's family, as the module names it
    };
    static constexpr std::array<const char*, 4> kFaceNames{"regular", "bold", "italic", "boldItalic"};
    // A font list is the publisher's: it never makes the reader load more modules than this.
    static constexpr size_t kMaxFontModules = 64;
    using Log = std::function<void(const std::string&)>;

    // The font module files to load, in order: the `font` entries of the font list `text` (empty
    // when there is none), then a module for each of `families` that the list does not mention; at
    // most kMaxFontModules. Each fault of the list at `url` is one line to `log`, and the rest goes on.
    static std::vector<std::string> fontFiles(std::string_view text, const std::vector<std::string>& families,
                                              const std::string& url, const Log& log);

    TextManager();
    ~TextManager();

    // Loads the list under the data path and every module it names; `callback` runs once at the end.
    void loadFonts(std::function<void()> callback);
    // Drops the domain of the last font module; registered faces stay.
    void dispose();
    // A text block from `options` (text, langConvert, width, selectable, multiline, wordWrap,
    // mouseEnabled, color, autoSize, format: a text field whose default format to start from,
    // font, size, align, bold, textObject). The engine's rendering of the field, or the field itself
    // with `textObject` (and while no renderer can draw it).
    std::shared_ptr<rt::DisplayObject> getText(const rt::Value& options);

    // What has been asked for and registered, in order.
    const std::vector<std::string>& history() const { return history_; }
    const std::vector<Face>& registered() const { return registered_; }

private:
    void loadFont();
    void fontLoaded(const std::string& file);

    Manager& mg_;
    std::vector<std::string> files_;
    size_t index_ = 0;
    std::vector<std::string> history_;
    std::vector<Face> registered_;
    std::shared_ptr<rt::ClassDomain> domain_;
    std::shared_ptr<rt::URLLoader> listLoader_;
    std::shared_ptr<rt::Loader> fontLoader_;
    std::function<void()> callback_;
};

}  // namespace shell
