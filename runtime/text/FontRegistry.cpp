/*
 * Keeps the list of font faces that text may use and mirrors it in a private fontconfig
 * configuration, which a Pango font map reads. The list faces_ is the source: a new face is added
 * to the running configuration, while a replacement or a reset builds a new one from the list.
 * Fonts given as bytes are first written to a temporary folder, because fontconfig loads them by
 * path. Each change of configuration raises generation_. Contexts from createContext() draw on the
 * same font map.
 */
#include "runtime/text/FontRegistry.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "runtime/process/ProcessState.h"
#include "runtime/values/Errors.h"

namespace rt {

namespace {

namespace fs = std::filesystem;

// One file of a built-in family. The path is relative to kSystemFontDir, and the package is named
// in the error when the file is missing.
struct StandIn {
    const char* family;
    const char* path;
    bool bold;
    bool italic;
    const char* package;
};

// Free Debian faces that stand in for the families the books name.
constexpr StandIn kStandIns[] = {
    {"Arial", "truetype/liberation2/LiberationSans-Regular.ttf", false, false, "fonts-liberation2"},
    {"Arial", "truetype/liberation2/LiberationSans-Bold.ttf", true, false, "fonts-liberation2"},
    {"Arial", "truetype/liberation2/LiberationSans-Italic.ttf", false, true, "fonts-liberation2"},
    {"Arial", "truetype/liberation2/LiberationSans-BoldItalic.ttf", true, true, "fonts-liberation2"},
    {"Times New Roman", "truetype/liberation2/LiberationSerif-Regular.ttf", false, false, "fonts-liberation2"},
    {"Times New Roman", "truetype/liberation2/LiberationSerif-Bold.ttf", true, false, "fonts-liberation2"},
    {"Times New Roman", "truetype/liberation2/LiberationSerif-Italic.ttf", false, true, "fonts-liberation2"},
    {"Times New Roman", "truetype/liberation2/LiberationSerif-BoldItalic.ttf", true, true, "fonts-liberation2"},
    {"Traditional Arabic", "opentype/fonts-hosny-amiri/Amiri-Regular.ttf", false, false, "fonts-hosny-amiri"},
    {"Traditional Arabic", "opentype/fonts-hosny-amiri/Amiri-Bold.ttf", true, false, "fonts-hosny-amiri"},
    {"Traditional Arabic", "opentype/fonts-hosny-amiri/Amiri-Slanted.ttf", false, true, "fonts-hosny-amiri"},
    {"Traditional Arabic", "opentype/fonts-hosny-amiri/Amiri-BoldSlanted.ttf", true, true, "fonts-hosny-amiri"},
    {FontRegistry::kFallbackFamily, "truetype/dejavu/DejaVuSans.ttf", false, false, "fonts-dejavu-core"},
    {FontRegistry::kFallbackFamily, "truetype/dejavu/DejaVuSans-Bold.ttf", true, false, "fonts-dejavu-core"},
    {FontRegistry::kFallbackFamily, "truetype/dejavu/DejaVuSans-Oblique.ttf", false, true, "fonts-dejavu-core"},
    {FontRegistry::kFallbackFamily, "truetype/dejavu/DejaVuSans-BoldOblique.ttf", true, true,
     "fonts-dejavu-core"},
};

constexpr const char* kSystemFontDir = "/usr/share/fonts/";

// Every request ends with the fallback family; a bold or italic request that finds only an
// upright regular face gets it emboldened or slanted.
std::string fontRules() {
    // The rules with target "font" run on the face already chosen and compare it with the request.
    // The matrix shears by 0.2: a point 10 units above the baseline moves 2 units to the right,
    // while the baseline stays in place. "append_last" puts the fallback behind the families that
    // were asked for.
    return std::string(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <edit name="family" mode="append_last"><string>)") +
           FontRegistry::kFallbackFamily + R"(</string></edit>
  </match>
  <match target="font">
    <test name="weight" compare="less"><const>demibold</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>demibold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
  <match target="font">
    <test name="slant" compare="eq"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name>
        <matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix>
      </times>
    </edit>
  </match>
</fontconfig>
)";
}

// The result points into the string and is valid only as long as that string lives. A temporary
// argument lasts until the end of the full expression, which is enough for a direct call.
const FcChar8* fcString(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// fontconfig compares family names ignoring case and blanks.
std::string familyKey(std::string_view family) {
    // "Times New Roman" becomes "timesnewroman". A name of blanks alone gives an empty key, which
    // both register methods refuse. The cast to unsigned char is needed because std::tolower is
    // undefined for negative values.
    std::string key;
    for (char c : family)
        if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Pango shapes with HarfBuzz, which reads only TrueType and CFF outlines.
bool isUsableFont(const std::string& path) {
    // Looks at the first face in the file, index 0. The format string belongs to the pattern, so
    // it is compared before the pattern is destroyed.
    int count = 0;
    FcPattern* p = FcFreeTypeQuery(fcString(path), 0, nullptr, &count);
    if (!p) return false;
    FcChar8* format = nullptr;
    bool ok = FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
              (FcStrCmpIgnoreCase(format, reinterpret_cast<const FcChar8*>("TrueType")) == 0 ||
               FcStrCmpIgnoreCase(format, reinterpret_cast<const FcChar8*>("CFF")) == 0);
    FcPatternDestroy(p);
    return ok;
}

void replaceString(FcPattern* p, const char* object, const char* value) {
    // Adding to a pattern appends a further value and does not overwrite, so the name found in the
    // file would otherwise remain beside the new one.
    FcPatternDel(p, object);
    FcPatternAddString(p, object, reinterpret_cast<const FcChar8*>(value));
}

void replaceInteger(FcPattern* p, const char* object, int value) {
    FcPatternDel(p, object);
    FcPatternAddInteger(p, object, value);
}

const char* styleName(bool bold, bool italic) {
    if (bold) return italic ? "Bold Italic" : "Bold";
    return italic ? "Italic" : "Regular";
}

bool sameFile(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    // The equal length is also what std::equal relies on below, as it gets no end for the file.
    // Without this test a longer file that merely starts with the same bytes would match.
    if (fs::file_size(path, ec) != bytes.size() || ec) return false;
    std::ifstream in(path, std::ios::binary);
    return std::equal(bytes.begin(), bytes.end(), std::istreambuf_iterator<char>(in));
}

}  // namespace

// A registry of the process state: text fields that owners release still measure with it.
FontRegistry& FontRegistry::instance() {
    return ProcessState::instance().get<FontRegistry>(ProcessState::Role::Registry);
}

FontRegistry::FontRegistry() : fontMap_(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT)) {
    if (!fontMap_) throw std::runtime_error("FontRegistry: no FreeType font map in this Pango build");
    addStandIns();
    rebuildConfig();
}

FontRegistry::~FontRegistry() {
    g_object_unref(fontMap_);
    if (config_) FcConfigDestroy(config_);
    if (!tempDir_.empty()) {
        // With an error code, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(tempDir_, ec);
    }
}

// Appends to faces_ without looking for duplicates and leaves the configuration alone. Callers
// start from an empty list and call rebuildConfig() afterwards.
void FontRegistry::addStandIns() {
    for (const StandIn& s : kStandIns) {
        std::string path = std::string(kSystemFontDir) + s.path;
        if (!fs::exists(path))
            throw std::runtime_error("FontRegistry: font file " + path + " is missing; install the Debian package " +
                                     s.package);
        faces_.push_back({s.family, path, s.bold, s.italic});
    }
}

bool FontRegistry::registerFont(const std::string& family, const std::string& fontFilePath, bool bold, bool italic) {
    if (familyKey(family).empty()) throw ArgumentError("registerFont: empty family name");
    std::error_code ec;
    // The canonical path makes one file reached through a link or a relative path look the same to
    // add(), which compares paths. It also keeps the entry valid if the working directory changes
    // before a later rebuild.
    fs::path path = fs::canonical(fontFilePath, ec);
    if (ec) throw ArgumentError("registerFont: font file not found: " + fontFilePath);
    if (!isUsableFont(path.string()))
        throw ArgumentError("registerFont: not a TrueType or OpenType font: " + fontFilePath);
    return add({family, path.string(), bold, italic});
}

bool FontRegistry::registerFontData(const std::string& family, std::string_view bytes, bool bold, bool italic) {
    if (familyKey(family).empty()) throw ArgumentError("registerFontData: empty family name");
    // The bytes are stored before they are checked because isUsableFont() needs a file. Bytes seen
    // before yield the earlier path, so registering the same font twice under one family and style
    // ends in add() returning false.
    std::string path = storeBytes(bytes);
    if (!isUsableFont(path)) {
        fs::remove(path);
        tempFiles_.pop_back();  // only new bytes can fail: stored ones were usable
        throw ArgumentError("registerFontData: the bytes are not a TrueType or OpenType font");
    }
    return add({family, path, bold, italic});
}

// Family key, bold and italic together identify a face. A new combination is added, a known one
// with another path is replaced, and a known one with the same path changes nothing and returns
// false.
bool FontRegistry::add(Face face) {
    std::string key = familyKey(face.family);
    auto same = std::find_if(faces_.begin(), faces_.end(), [&](const Face& f) {
        return familyKey(f.family) == key && f.bold == face.bold && f.italic == face.italic;
    });
    if (same == faces_.end()) {
        // This comes before the push because it can throw; faces_ then does not list a file that
        // fontconfig refused.
        addToConfig(config_, face);
        faces_.push_back(std::move(face));
        // The configuration is still the same object, so Pango has to be told that its contents
        // changed, or it could go on using cached matches.
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_));
        ++generation_;
        return true;
    }
    if (same->path == face.path) return false;
    *same = std::move(face);  // fontconfig cannot drop a face, so the replacement gets a fresh config
    rebuildConfig();
    return true;
}

// Builds the new configuration completely before it touches the current one. If the rules or a
// face are rejected, the new one is destroyed and the font map keeps using the old.
void FontRegistry::rebuildConfig() {
    // FcConfigCreate() starts empty and the fonts of the system are not loaded into it, so text
    // can use just the faces listed in faces_.
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoadFromMemory(config, fcString(fontRules()), FcTrue)) {
        FcConfigDestroy(config);
        throw std::runtime_error("FontRegistry: fontconfig rejected the font rules");
    }
    try {
        for (const Face& f : faces_) addToConfig(config, f);
    } catch (...) {
        FcConfigDestroy(config);
        throw;
    }
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);  // takes its own reference
    // Drops this object's reference to the old configuration, after the font map has been switched
    // to the new one.
    if (config_) FcConfigDestroy(config_);
    config_ = config;
    ++generation_;
}

// Adds the file and renames what fontconfig found in it: the face is known only under the
// registered family and style.
void FontRegistry::addToConfig(FcConfig* config, const Face& face) const {
    // The count beforehand marks where the new patterns start: with 16 in the set, renaming begins
    // at index 16 and leaves earlier faces alone. The set may be null before the first file is
    // added, which counts as 0.
    FcFontSet* before = FcConfigGetFonts(config, FcSetApplication);
    int first = before ? before->nfont : 0;
    if (!FcConfigAppFontAddFile(config, fcString(face.path)))
        throw std::runtime_error("FontRegistry: fontconfig could not read " + face.path);
    FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
    // One file can yield several patterns, and each gets the same family and style.
    for (int i = first; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        replaceString(p, FC_FAMILY, face.family.c_str());
        replaceString(p, FC_FAMILYLANG, "en");
        replaceString(p, FC_STYLE, styleName(face.bold, face.italic));
        replaceString(p, FC_STYLELANG, "en");
        // Weight and slant follow the flags of the registration and not the file. The font rules
        // compare these values, so a face registered as bold is not emboldened again.
        replaceInteger(p, FC_WEIGHT, face.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        replaceInteger(p, FC_SLANT, face.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    }
}

std::string FontRegistry::storeBytes(std::string_view bytes) {
    // Comparing contents means that identical bytes share one file.
    for (const std::string& path : tempFiles_)
        if (sameFile(path, bytes)) return path;
    if (tempDir_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "rt-fonts-XXXXXX").string();
        // mkdtemp() writes the real name over the X characters in place. tempDir_ is set only
        // after it succeeds, so a failure leaves it empty and the next call tries again.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("FontRegistry: cannot make a folder for font data");
        tempDir_ = pattern;
    }
    // The number is the count of files kept, so the third distinct font is "face-2". A rejected
    // font is taken off the list and its number is used again.
    std::string path = tempDir_ + "/face-" + std::to_string(tempFiles_.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails late, on a full disk for example, shows in
    // the check below.
    out.close();
    if (!out) throw std::runtime_error("FontRegistry: cannot write font data to " + path);
    tempFiles_.push_back(path);
    return path;
}

// Looks at the listed faces alone. A false result does not mean that text in this family cannot be
// drawn, as the font rules then lead to the fallback.
bool FontRegistry::hasFamily(std::string_view family) const {
    std::string key = familyKey(family);
    return std::any_of(faces_.begin(), faces_.end(), [&](const Face& f) { return familyKey(f.family) == key; });
}

std::vector<std::string> FontRegistry::families() const {
    std::vector<std::string> names;
    // Spellings that differ in case or blanks count as one family, under the name of the first
    // face listed. The sort goes by bytes, so capitals come before small letters.
    for (const Face& f : faces_)
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return familyKey(n) == familyKey(f.family); }))
            names.push_back(f.family);
    std::sort(names.begin(), names.end());
    return names;
}

void FontRegistry::reset() {
    faces_.clear();
    addStandIns();
    // The configuration is rebuilt before the folder is removed, so the current one no longer
    // names the files when they disappear.
    rebuildConfig();
    if (!tempDir_.empty()) {
        std::error_code ec;
        fs::remove_all(tempDir_, ec);
        // An empty name makes the next storeBytes() create a new folder.
        tempDir_.clear();
    }
    tempFiles_.clear();
}

// Returns a new reference that the caller has to release with g_object_unref(). Hinting, metric
// hinting and rounding of glyph positions are all turned off, so glyph advances are not snapped to
// whole pixels and line widths scale evenly with the font size.
PangoContext* FontRegistry::createContext() const {
    PangoContext* context = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    // Pango keeps its own copy of the options, so these can be freed at once.
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

}  // namespace rt
