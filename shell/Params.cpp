/*
 * Keeps the shell's parameters in one value object, next to four XML documents held as typed
 * members. Reads and writes first check the key against the unset keys, the document keys and the
 * defaults; after that a document key is answered from its member and the others from the bag.
 */
#include "shell/Params.h"

#include <array>
#include <sstream>
#include <string>

#include "runtime/values/Errors.h"

namespace shell {

namespace {

// Keys without a default read as undefined until written.
constexpr std::array kUnsetKeys{"device", "exitFunc", "pages", "contentRenderer", "contentRendered"};
constexpr std::array kDocumentKeys{"layoutXML", "stylesXML", "chaptersXML", "settingsXML"};

// This table also defines which keys exist: known() looks here, so adding a default is enough to
// admit a new key.
const rt::ValueObject& defaults() {
    static const rt::ValueObject values{
        {"profile", "normal"},
        {"thumbPrefix", ""},
        {"thumbExtension", "png"},
        {"basePath", ""},
        {"dataPath", ""},
        {"bookPath", ""},
        {"configFileExtension", "dat"},
        {"arabicFont", "Traditional Arabic"},
        {"englishFont", "Arial"},
        {"showOutlines", false},
        {"thumbHoverEffect", true},
        {"debugTxt", false},
        {"debugTxtColor", 0xFF0000},
        {"inverseBtnDirection", false},
        {"clearSharedObject", false},
        {"debug", false},
    };
    return values;
}

template <size_t N>
bool contains(const std::array<const char*, N>& keys, std::string_view key) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

void checkKnown(std::string_view key) {
    if (!Params::known(key)) throw rt::ArgumentError("no shell parameter \"" + std::string(key) + "\"");
}

}  // namespace

// The deep copy gives each bag its own values, so that a write cannot reach the shared defaults.
Params::Params() : bag_(rt::Value(defaults()).deepCopy()) {}

bool Params::known(std::string_view key) {
    return contains(kUnsetKeys, key) || contains(kDocumentKeys, key) || defaults().contains(key);
}

// The result has two levels: nullptr means the key names no document, while a pointer to an empty
// shared_ptr means the document is not set yet.
const std::shared_ptr<pugi::xml_document>* Params::document(std::string_view key) const {
    if (key == "settingsXML") return &settingsXML;
    if (key == "stylesXML") return &stylesXML;
    if (key == "layoutXML") return &layoutXML;
    if (key == "chaptersXML") return &chaptersXML;
    return nullptr;
}

rt::Value Params::get(std::string_view key) const {
    checkKnown(key);
    if (const auto* doc = document(key)) {
        if (!*doc) return {};
        // The text is written afresh from the tree on each read, without added indentation, so it
        // shows changes made to the document since it was parsed.
        std::ostringstream text;
        (*doc)->save(text, "", pugi::format_raw);
        return text.str();
    }
    return bag_.get(key);
}

void Params::set(std::string_view key, rt::Value value) {
    checkKnown(key);
    if (document(key)) throw rt::ArgumentError("the document \"" + std::string(key) + "\" is set as a document");
    bag_.set(key, std::move(value));
}

}  // namespace shell
