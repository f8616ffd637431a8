#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <string>

#include "runtime/text/TextField.h"

// Looks into a field's Pango layouts: which face drew a character, which glyph it got.
namespace rt::test {

inline const std::string kFontDir = "/usr/share/fonts/truetype/";

// The glyph item of `line` that holds the byte `index` of its layout.
inline PangoGlyphItem* glyphItemAt(PangoLayout* layout, int line, int index) {
    for (GSList* r = pango_layout_get_line_readonly(layout, line)->runs; r; r = r->next) {
        auto* run = static_cast<PangoGlyphItem*>(r->data);
        if (index >= run->item->offset && index < run->item->offset + run->item->length) return run;
    }
    return nullptr;
}

inline FcPattern* fontPatternAt(const TextField& field, int line = 0, int index = 0) {
    PangoGlyphItem* run = glyphItemAt(field.layoutOfLine(line), 0, index);
    return run ? pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font)) : nullptr;
}

// The file of the face that draws the text at a byte index of the field's first paragraph.
inline std::string fontFileAt(const TextField& field, int index = 0) {
    FcPattern* p = fontPatternAt(field, 0, index);
    FcChar8* file = nullptr;
    if (!p || FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) return "";
    return reinterpret_cast<const char*>(file);
}

inline TextFormat fontFormat(const std::string& family, bool bold = false, bool italic = false) {
    TextFormat f;
    f.font = family;
    f.bold = bold;
    f.italic = italic;
    return f;
}

}  // namespace rt::test
