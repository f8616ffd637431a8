#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/display/Timeline.h"
#include "runtime/values/Value.h"
#include "runtime/modules/ShapePrimitive.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextFormat.h"

namespace rt {

// What module.xml says, checked and in typed form. Paths of files are relative to the module
// and already known not to leave it.

// Where a child sits; unset members keep the object's own value.
struct Placement {
    std::optional<double> x, y, scaleX, scaleY, rotation, alpha;
    std::optional<bool> visible;
};

// From `frame` on, the child takes these members (x, y, scaleX, scaleY, rotation, alpha).
struct KeyframeDescription {
    int frame = 1;
    Placement placement;
};

struct ShapeDescription {
    std::vector<ShapePrimitive> primitives;
};

// A PNG or JPEG file, decoded once per module.
struct PictureDescription {
    std::string src;
    bool smoothing = false;
};

// An SVG file drawn into a bitmap at width x height (0: the drawing's own size).
struct SvgDescription {
    std::string src;
    int width = 0, height = 0;
    bool smoothing = false;
};

struct TextDescription {
    TextFormat format;
    std::string text;
    TextFieldAutoSize autoSize = TextFieldAutoSize::None;
    bool multiline = false, wordWrap = false, selectable = true, rtl = false;
    std::optional<double> width, height;
    std::optional<uint32_t> border, background;  // colours; unset: none
};

// An instance of a symbol by name: one of this module's or one the target domain already knows.
struct InstanceDescription {
    std::string symbol;
};

using ChildContent =
    std::variant<ShapeDescription, PictureDescription, SvgDescription, TextDescription, InstanceDescription>;

struct ChildDescription {
    std::string name;
    Placement placement;
    int firstFrame = 1, lastFrame = 1;           // the span on the symbol's timeline, both ends included
    std::vector<KeyframeDescription> keyframes;  // ascending, inside the span
    ChildContent content;
    std::string where;  // the element's place in module.xml, for messages
};

struct FrameAction {
    enum class Kind { Stop, Play, GotoAndStop, GotoAndPlay };
    int frame = 1;
    Kind kind = Kind::Stop;
    int target = 1;  // the goto's frame (labels are resolved when reading)
};

// A named field: inline values are typed already; a string may come from a file instead.
struct FieldDescription {
    std::string name;
    Value value;
    std::string src;  // a text file whose content is the value, or empty
};

struct SymbolDescription {
    std::string name;
    std::string behaviour;  // a compiled-in behaviour class, or empty for a plain MovieClip
    int totalFrames = 1;
    std::vector<FrameLabel> labels;
    std::vector<FrameAction> actions;
    std::vector<ChildDescription> children;  // back to front
    std::vector<FieldDescription> fields;
    std::string where;
};

struct FontDescription {
    std::string family;
    std::string src;
    bool bold = false, italic = false;
};

struct RootDescription {
    std::string symbol;  // empty: a plain MovieClip (or the code entry with an empty timeline)
    std::string code;    // a compiled-in code entry, or empty
    std::vector<FieldDescription> fields;
    std::string where = "/module";
};

struct ModuleDescription {
    std::vector<FontDescription> fonts;
    std::vector<SymbolDescription> symbols;
    RootDescription root;

    // The index of the module's own symbol named `name`, or -1.
    int symbolIndex(std::string_view name) const;
    // Every file that module.xml refers to, sorted, each once.
    std::vector<std::string> files() const;
};

}  // namespace rt
