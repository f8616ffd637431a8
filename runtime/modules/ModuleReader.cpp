/*
 * Turns the text of a manifest into a ModuleDescription and collects messages instead of stopping
 * at the first mistake. read() checks size, UTF-8 and XML form, then readModule() walks the tree
 * with a reader function for each kind of element. Readers fetch attributes through an Element,
 * which notes what was asked for and reports the rest. Frame numbers, goto labels and symbol
 * references are noted while reading and checked once the symbol or module is complete. A bad
 * value is reported and replaced by a default so that reading can go on, which makes the
 * description usable only when there are no errors.
 */
#include "runtime/modules/ModuleReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include "runtime/display/BitmapData.h"
#include "runtime/modules/ModuleFile.h"

namespace rt {

namespace {

constexpr double kCoordinate = 1e6;  // the farthest a coordinate or size may go
constexpr double kScale = 1e3;

// All-blank input gives an empty view. The result points into the caller's text and lives no
// longer than that.
std::string_view trimmed(std::string_view s) {
    const char* space = " \t\r\n";
    const size_t begin = s.find_first_not_of(space);
    if (begin == std::string_view::npos) return {};
    return s.substr(begin, s.find_last_not_of(space) - begin + 1);
}

// The whole of `s` as a finite number, or nothing.
template <class T>
std::optional<T> numberFrom(std::string_view s) {
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars takes no leading blank or plus sign and stops at the first character it cannot
    // use, so the test of `end` refuses "12px", and "1.5" when T is int. A number too large for T
    // shows up in `ec`.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars also reads "inf" and "nan"; a nan would pass the later range check, because
        // it compares false with both ends.
        if (!std::isfinite(v)) return std::nullopt;
    }
    return v;
}

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
size_t invalidUtf8At(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte tell how many bytes follow: 110xxxxx one, 1110xxxx two,
        // 11110xxx three. A stray continuation byte, or 0xF8 and above, gives -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII. The length test keeps the loop
        // below from reading past the end when a sequence is cut off.
        if (extra < 0 || (extra > 0 && (c < 0xC2 || i + static_cast<size_t>(extra) >= s.size()))) return i;
        // The mask keeps the payload bits of the lead byte. For E2 82 AC, `extra` is 2 and the
        // code grows from 0x02 to 0x82 to 0x20AC, the euro sign.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) return i;
            code = (code << 6) | (d & 0x3F);
        }
        // Sequences can have the right shape and still be wrong: E0 80 80 spells 0 in three bytes,
        // ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000, past the last code
        // point.
        const bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += static_cast<size_t>(extra) + 1;
    }
    return std::string_view::npos;
}

// Collects the messages about one manifest.
class Report {
public:
    // Keeps references to the label, the limits and the list, and a view of the text, so all four
    // must outlive the report.
    Report(std::string_view xml, const std::string& label, const ModuleLimits& limits, std::vector<std::string>& out)
        : limits(limits), xml_(xml), label_(label), out_(out) {}

    void error(pugi::xml_node node, const std::string& where, const std::string& message) {
        if (full()) return;
        at(lineOf(static_cast<size_t>(node.offset_debug())), where + ": " + message);
    }
    void at(int line, const std::string& message) {
        if (full()) return;
        // With maxErrors 3, the first three messages are written as they are, and the fourth is
        // replaced by "too many errors", after which full() is true. The list then holds four
        // lines.
        out_.push_back(out_.size() == limits.maxErrors ? label_ + ": too many errors"
                                                       : label_ + ":" + std::to_string(line) + ": " + message);
    }
    // Past the cap nothing more is said, and nothing more is worked out for it.
    bool full() const { return out_.size() > limits.maxErrors; }
    // The line of a byte offset; the line starts are found once, at the first error.
    int lineOf(size_t offset) {
        if (!linesFound_) {
            for (size_t i = 0; i < xml_.size(); ++i)
                if (xml_[i] == '\n') newlines_.push_back(i);
            linesFound_ = true;
        }
        return 1 + static_cast<int>(std::lower_bound(newlines_.begin(), newlines_.end(), offset) - newlines_.begin());
    }
    // Counts an element; false once there are too many.
    bool countElement(pugi::xml_node node, const std::string& where) {
        // The count runs over the whole document, not one parent. The message comes once, when the
        // limit is first passed, but later calls still return false, so the loops further out stop
        // at their next child too.
        if (++elements_ == limits.maxElements + 1)
            error(node, where, "more than " + std::to_string(limits.maxElements) + " elements");
        return elements_ <= limits.maxElements;
    }

    const ModuleLimits& limits;

private:
    std::string_view xml_;
    const std::string& label_;
    std::vector<std::string>& out_;
    size_t elements_ = 0;
    std::vector<size_t> newlines_;  // offsets, ascending
    bool linesFound_ = false;
};

// One element being read. Reading an attribute marks it known; when the element is done, any
// attribute nobody asked for, and text where none belongs, is an error.
class Element {
public:
    Element(Report& report, pugi::xml_node node, std::string where)
        : report_(report), node_(node), where_(std::move(where)) {}
    // A copy would run the destructor's checks a second time and repeat their messages.
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Runs when the reader of this element has finished. An attribute that the reader did not ask
    // for, even because it returned early, is reported as unknown, so a new attribute has to be
    // fetched on every path that accepts it.
    ~Element() {
        if (refused_) return;
        for (pugi::xml_attribute a : node_.attributes())
            if (std::find(used_.begin(), used_.end(), a.name()) == used_.end())
                error(std::string("unknown attribute \"") + a.name() + "\"");
        // parse_default drops text nodes made only of white space, so the indentation between
        // child elements does not count as text.
        if (!contentRead_ && !ownText().empty()) error("unexpected text");
    }

    std::string tag() const { return node_.name(); }
    const std::string& where() const { return where_; }
    pugi::xml_node node() const { return node_; }
    Report& report() const { return report_; }
    void error(const std::string& message) const { report_.error(node_, where_, message); }
    // An element that has no place here; its attributes and text are not looked at.
    void refuse() {
        error("unknown element <" + tag() + "> in <" + node_.parent().name() + ">");
        refused_ = true;
    }
    // Does not mark the attribute as known; the reader still has to fetch its value.
    bool has(const char* name) const { return node_.attribute(name); }

    // A missing attribute gives nothing and an empty one gives "", so callers can tell them apart.
    std::optional<std::string> string(const char* name) {
        used_.push_back(name);
        pugi::xml_attribute a = node_.attribute(name);
        if (!a) return std::nullopt;
        return std::string(a.value());
    }
    // A required attribute that must not be empty ("" after an error).
    std::string required(const char* name) {
        std::optional<std::string> v = string(name);
        if (!v || v->empty()) error(std::string("needs a non-empty \"") + name + "\" attribute");
        return v.value_or("");
    }
    // Missing and wrong values both give nothing, but only a wrong one is reported. Callers add a
    // default with value_or(), and test has() where a missing attribute is itself an error.
    std::optional<double> number(const char* name, double min, double max) {
        return parsed<double>(name, "a number", numberFrom<double>, min, max);
    }
    std::optional<int> integer(const char* name, int min, int max) {
        return parsed<int>(name, "a whole number", numberFrom<int>, min, max);
    }
    std::optional<bool> boolean(const char* name) { return choice<bool>(name, {{"true", true}, {"false", false}}); }
    // "#RRGGBB" or "0xRRGGBB".
    std::optional<uint32_t> color(const char* name) {
        return parsed<uint32_t>(
            name, "a colour (#RRGGBB)",
            [](std::string_view s) -> std::optional<uint32_t> {
                if (s.starts_with('#'))
                    s.remove_prefix(1);
                else if (s.starts_with("0x") || s.starts_with("0X"))
                    s.remove_prefix(2);
                else
                    return std::nullopt;
                uint32_t v = 0;
                auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
                // Exactly six digits are taken: "#F80" is refused, while "#FF8000" gives 0xFF8000,
                // or 16744448.
                if (s.size() != 6 || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
                return v;
            },
            0u, 0xFFFFFFu);
    }
    // A colour, or nothing for "none" or no attribute.
    std::optional<uint32_t> paint(const char* name) {
        // A missing attribute reads as "" here and goes on to color(), which marks the name and
        // returns nothing.
        if (trimmed(node_.attribute(name).value()) != "none") return color(name);
        used_.push_back(name);
        return std::nullopt;
    }
    template <class E>
    std::optional<E> choice(const char* name, std::initializer_list<std::pair<std::string_view, E>> options) {
        std::optional<std::string> v = string(name);
        if (!v) return std::nullopt;
        std::string allowed;
        for (const auto& [word, value] : options) {
            // Case matters but blanks at the ends do not: " pad " matches "pad", "Pad" does not.
            // The list of allowed words is complete only when nothing matched, which is when the
            // message needs it.
            if (trimmed(*v) == word) return value;
            allowed += (allowed.empty() ? "" : ", ") + std::string(word);
        }
        error(std::string("\"") + name + "\" must be one of " + allowed + ", not \"" + *v + "\"");
        return std::nullopt;
    }
    // A required path of a file inside the module, with one of `extensions` (lower case, any case
    // in the file name); none given: any.
    std::string path(const char* name, std::initializer_list<std::string_view> extensions = {}) {
        std::string p = required(name);
        if (p.empty()) return p;
        if (std::string problem = ModuleFile::pathProblem(p); !problem.empty()) {
            error(std::string("\"") + name + "\" " + p + ": " + problem);
            return "";
        }
        // Only this copy is lowered for the comparison; "Logo.PNG" passes for ".png" and is
        // returned as written.
        std::string lower = p;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        bool known = extensions.size() == 0;
        std::string allowed;
        for (std::string_view ext : extensions) {
            known = known || lower.ends_with(ext);
            allowed += (allowed.empty() ? "" : ", ") + std::string(ext);
        }
        if (!known) error(std::string("\"") + name + "\" " + p + ": must end in " + allowed);
        return known ? p : "";
    }
    // The element's own text, trimmed at both ends.
    std::string content() {
        // Tells the destructor that text belongs here, whether or not there is any.
        contentRead_ = true;
        return std::string(trimmed(ownText()));
    }
    // Calls f(Element&) for every child element, each with its place in the document.
    template <class F>
    void children(F&& f) {
        // Each tag is numbered on its own: shape, text, shape become shape[1], text[1], shape[2].
        // A named element shows its name instead but still uses up a number.
        std::map<std::string, int> seen;
        for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const std::string tag = c.name();
            const int index = ++seen[tag];
            pugi::xml_attribute name = c.attribute("name");
            std::string where =
                where_ + "/" + tag +
                (name ? "[@name=\"" + std::string(name.value()) + "\"]" : "[" + std::to_string(index) + "]");
            // Past the limit no Element is made, so the node is neither read nor checked, and its
            // remaining siblings are skipped with it.
            if (!report_.countElement(c, where)) return;
            // Destroyed at the end of each turn, so its closing checks report before the next
            // sibling is read.
            Element child(report_, c, std::move(where));
            f(child);
        }
    }

private:
    // Child elements and CDATA sections split the text into several nodes, so the pieces are
    // joined. Text inside child elements is not included.
    std::string ownText() const {
        std::string text;
        for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
        return text;
    }
    template <class T>
    static std::string shown(T v) {
        if constexpr (std::is_floating_point_v<T>)
            return Value::numberToString(v);
        else
            return std::to_string(v);
    }
    // The shared path of numbers and colours: fetch, trim, parse, then test a range that includes
    // both ends. Messages quote the text as it was written, before trimming.
    template <class T, class Parse>
    std::optional<T> parsed(const char* name, const char* kind, Parse parse, T min, T max) {
        std::optional<std::string> v = string(name);
        if (!v) return std::nullopt;
        std::optional<T> out = parse(trimmed(*v));
        if (!out) {
            error(std::string("\"") + name + "\" must be " + kind + ", not \"" + *v + "\"");
        } else if (*out < min || *out > max) {
            error(std::string("\"") + name + "\" " + *v + " is outside " + shown(min) + ".." + shown(max));
            out.reset();
        }
        return out;
    }

    Report& report_;
    pugi::xml_node node_;
    std::string where_;
    std::vector<std::string> used_;
    bool contentRead_ = false;
    bool refused_ = false;
};

// A place where a frame number is used, checked once the symbol's length is known.
struct FrameUse {
    int frame;
    pugi::xml_node node;
    std::string where;
};

// A symbol instance naming one of the module's symbols.
struct Reference {
    std::string symbol;
    pugi::xml_node node;
    std::string where;
};

// What one symbol leaves for later: the frame uses are checked by readSymbol() when the length is
// known, the references by NestingCheck when all symbols are read.
struct SymbolNotes {
    std::vector<FrameUse> frames;
    std::vector<Reference> references;
};

// Absent attributes stay unset, so that a key can tell "not given" from 0. When `withVisible` is
// false, "visible" is never asked for and is therefore reported as unknown on a key.
Placement readPlacement(Element& e, bool withVisible) {
    Placement p;
    p.x = e.number("x", -kCoordinate, kCoordinate);
    p.y = e.number("y", -kCoordinate, kCoordinate);
    p.scaleX = e.number("scaleX", -kScale, kScale);
    p.scaleY = e.number("scaleY", -kScale, kScale);
    p.rotation = e.number("rotation", -kCoordinate, kCoordinate);
    p.alpha = e.number("alpha", 0, 1);
    if (withVisible) p.visible = e.boolean("visible");
    return p;
}

GradientPaint readGradient(Element& e, GradientType type) {
    GradientPaint g;
    g.type = type;
    g.angle = e.number("angle", -360, 360).value_or(0);
    // Asked for only on a radial gradient, so "focal" on a linear one counts as an unknown
    // attribute.
    if (type == GradientType::Radial) g.focalPointRatio = e.number("focal", -1, 1).value_or(0);
    g.spread = e.choice<SpreadMethod>(
                    "spread",
                    {{"pad", SpreadMethod::Pad}, {"reflect", SpreadMethod::Reflect}, {"repeat", SpreadMethod::Repeat}})
                   .value_or(SpreadMethod::Pad);
    e.children([&](Element& s) {
        if (s.tag() != "stop") return s.refuse();
        GradientPaint::Stop stop;
        stop.offset = s.number("offset", 0, 1).value_or(0);
        stop.rgb = s.color("color").value_or(0);
        stop.alpha = s.number("alpha", 0, 1).value_or(1);
        // Tests presence, not value: a malformed offset or colour has had its own message already.
        if (!s.has("offset") || !s.has("color")) s.error("a stop needs \"offset\" and \"color\"");
        // Equal offsets may follow each other: 0, 0.5, 0.5, 1 passes, while 0, 0.5, 0.4 is
        // reported.
        if (!g.stops.empty() && stop.offset < g.stops.back().offset) s.error("stops must go in ascending offset");
        g.stops.push_back(stop);
    });
    if (g.stops.size() < 2) e.error("a gradient needs at least two stops");
    return g;
}

// Nothing for a tag that is no figure; readChildElements() then refuses the element.
std::optional<ShapePrimitive::Kind> primitiveKind(const std::string& tag) {
    using K = ShapePrimitive::Kind;
    static const std::map<std::string, K> kinds{{"rect", K::Rect},
                                                {"roundRect", K::RoundRect},
                                                {"circle", K::Circle},
                                                {"ellipse", K::Ellipse},
                                                {"path", K::Path}};
    auto it = kinds.find(tag);
    return it == kinds.end() ? std::nullopt : std::optional(it->second);
}

// Asks only for the attributes that suit the kind, so a "width" on a circle or an "x" on a path
// ends up reported as unknown.
ShapePrimitive readPrimitive(Element& e, ShapePrimitive::Kind kind) {
    using K = ShapePrimitive::Kind;
    ShapePrimitive p;
    p.kind = kind;
    // A required size. A missing one is reported here and a bad one by number(); either way
    // reading goes on with 0.
    auto size = [&](const char* name) {
        if (!e.has(name)) e.error(std::string("needs a \"") + name + "\" attribute");
        return e.number(name, 0, kCoordinate).value_or(0);
    };
    if (kind == K::Path) {
        std::string error;
        if (!p.path.parse(e.required("d"), error)) e.error("\"d\": " + error);
    } else {
        p.x = e.number("x", -kCoordinate, kCoordinate).value_or(0);
        p.y = e.number("y", -kCoordinate, kCoordinate).value_or(0);
    }
    if (kind == K::Circle || kind == K::RoundRect) p.radius = size("radius");
    // Stays unset when absent, so a missing "radiusY" differs from one of 0.
    if (kind == K::RoundRect) p.radiusY = e.number("radiusY", 0, kCoordinate);
    if (kind == K::Rect || kind == K::RoundRect || kind == K::Ellipse) {
        p.width = size("width");
        p.height = size("height");
    }
    p.fill = e.paint("fill");
    p.fillAlpha = e.number("fillAlpha", 0, 1).value_or(1);
    p.stroke = e.paint("stroke");
    p.strokeWidth = e.number("strokeWidth", 0, 255).value_or(1);
    p.strokeAlpha = e.number("strokeAlpha", 0, 1).value_or(1);
    e.children([&](Element& g) {
        const std::string tag = g.tag();
        if (tag != "linearGradient" && tag != "radialGradient") return g.refuse();
        if (p.gradient) return g.error("a figure has one gradient");
        p.gradient = readGradient(g, tag == "linearGradient" ? GradientType::Linear : GradientType::Radial);
    });
    // A stroke may go with either of them. A fill of "none" is the same as no fill, so it may
    // stand beside a gradient.
    if (p.gradient && p.fill) e.error("give either \"fill\" or a gradient, not both");
    if (!p.gradient && !p.fill && !p.stroke) e.error("draws nothing: give a fill, a stroke or a gradient");
    return p;
}

// Format values, sizes and the border and background colours stay unset when absent. The flags and
// autoSize get defaults instead, and `selectable` is the only flag that starts as true.
TextDescription readText(Element& e) {
    TextDescription t;
    TextFormat& f = t.format;
    if (auto font = e.string("font")) {
        if (font->empty()) e.error("\"font\" must not be empty");
        f.font = *font;
    }
    f.size = e.number("size", 1, 1000);
    f.color = e.color("color");
    f.bold = e.boolean("bold");
    f.italic = e.boolean("italic");
    f.underline = e.boolean("underline");
    f.letterSpacing = e.number("letterSpacing", -1000, 1000);
    f.leading = e.number("leading", -1000, 1000);
    f.leftMargin = e.number("leftMargin", 0, kCoordinate);
    f.rightMargin = e.number("rightMargin", 0, kCoordinate);
    f.indent = e.number("indent", -kCoordinate, kCoordinate);
    using A = TextFormatAlign;
    f.align = e.choice<A>("align", {{"left", A::Left},
                                    {"center", A::Center},
                                    {"right", A::Right},
                                    {"justify", A::Justify},
                                    {"start", A::Start},
                                    {"end", A::End}});
    using S = TextFieldAutoSize;
    t.autoSize =
        e.choice<S>("autoSize", {{"none", S::None}, {"left", S::Left}, {"center", S::Center}, {"right", S::Right}})
            .value_or(S::None);
    t.multiline = e.boolean("multiline").value_or(false);
    t.wordWrap = e.boolean("wordWrap").value_or(false);
    t.selectable = e.boolean("selectable").value_or(true);
    t.rtl = e.boolean("rtl").value_or(false);
    t.width = e.number("width", 0, kCoordinate);
    t.height = e.number("height", 0, kCoordinate);
    // Read with color() and not paint(), so "none" is an error here; leaving the attribute out is
    // what keeps the value unset.
    t.border = e.color("border");
    t.background = e.color("background");
    std::optional<std::string> attribute = e.string("text");
    // Read even when the attribute is given, both to notice the clash and to mark the text as
    // expected. Content loses the blanks at its ends, while the attribute keeps them.
    t.text = e.content();
    if (attribute && !t.text.empty()) e.error("give the text as \"text\" or as content, not both");
    if (attribute) t.text = *attribute;
    return t;
}

// An empty result means that the tag is no kind of child, and no attribute has been asked for by
// then.
std::optional<ChildContent> readContent(Element& e, SymbolNotes& notes) {
    const std::string tag = e.tag();
    if (tag == "shape") return ShapeDescription{};  // figures are read with the children
    if (tag == "bitmap")
        return PictureDescription{e.path("src", {".png", ".jpg", ".jpeg"}), e.boolean("smoothing").value_or(false)};
    if (tag == "svg") {
        SvgDescription s{e.path("src", {".svg"}), 0, 0, e.boolean("smoothing").value_or(false)};
        s.width = e.integer("width", 1, BitmapData::kMaxSide).value_or(0);
        s.height = e.integer("height", 1, BitmapData::kMaxSide).value_or(0);
        // 0 can stand for "not given" because integer() accepts nothing below 1 here.
        if ((s.width == 0) != (s.height == 0)) e.error("give both \"width\" and \"height\", or neither");
        return s;
    }
    if (tag == "text") return readText(e);
    if (tag == "instance") {
        InstanceDescription i{e.required("symbol")};
        // Only the name is noted, since the symbol may be defined further down in the manifest.
        notes.references.push_back({i.symbol, e.node(), e.where()});
        return i;
    }
    return std::nullopt;
}

KeyframeDescription readKeyframe(Element& e, SymbolNotes& notes) {
    KeyframeDescription k;
    if (!e.has("frame")) e.error("needs a \"frame\" attribute");
    k.frame = e.integer("frame", 1, e.report().limits.maxFrames).value_or(1);
    k.placement = readPlacement(e, false);
    const Placement& p = k.placement;
    // Looks at which values are given, not at what they are: a key with nothing but x="0" counts
    // as a change.
    if (!p.x && !p.y && !p.scaleX && !p.scaleY && !p.rotation && !p.alpha) e.error("a key changes nothing");
    notes.frames.push_back({k.frame, e.node(), e.where()});
    return k;
}

void readChildElements(Element& e, ChildDescription& child, SymbolNotes& notes) {
    // Null unless the child is a shape, which is why figures inside a text or a bitmap are
    // refused. It points into `child.content`, so the content must not be replaced while this
    // runs.
    auto* shape = std::get_if<ShapeDescription>(&child.content);
    e.children([&](Element& c) {
        if (c.tag() == "key") {
            KeyframeDescription k = readKeyframe(c, notes);
            // With frames 5 to 10, keys at 5 and 10 pass and keys at 4 and 11 do not. Without a
            // "to", lastFrame is still 0 and sets no upper bound; such a key is held against the
            // symbol's length later, through the frame notes. The order is strict, so a second key
            // on the same frame is an error as well.
            if (k.frame < child.firstFrame || (child.lastFrame > 0 && k.frame > child.lastFrame))
                c.error("key frame " + std::to_string(k.frame) + " is outside the child's frames");
            else if (!child.keyframes.empty() && k.frame <= child.keyframes.back().frame)
                c.error("keys must go in ascending frames");
            else
                child.keyframes.push_back(k);
        } else if (auto kind = primitiveKind(c.tag()); kind && shape) {
            shape->primitives.push_back(readPrimitive(c, *kind));
        } else {
            c.refuse();
        }
    });
    if (shape && shape->primitives.empty()) e.error("a shape needs at least one figure");
}

std::optional<ChildDescription> readChild(Element& e, SymbolNotes& notes) {
    // Comes first because the content decides whether the tag is a child at all; the caller tries
    // nothing else after this and refuses the element.
    std::optional<ChildContent> content = readContent(e, notes);
    if (!content) return std::nullopt;
    ChildDescription c;
    c.name = e.string("name").value_or("");
    c.placement = readPlacement(e, true);
    c.content = std::move(*content);
    c.where = e.where();
    const int maxFrames = e.report().limits.maxFrames;
    c.firstFrame = e.integer("from", 1, maxFrames).value_or(1);
    // 0 marks a child without "to" until readSymbol() puts the symbol's last frame in its place.
    c.lastFrame = e.integer("to", 1, maxFrames).value_or(0);
    if (c.lastFrame > 0 && c.lastFrame < c.firstFrame) e.error("\"to\" comes before \"from\"");
    // Lets the child stretch the symbol: frames 3 to 8 note 8, and a "from" of 3 alone notes 3.
    notes.frames.push_back({std::max(c.firstFrame, c.lastFrame), e.node(), e.where()});
    readChildElements(e, c, notes);
    return c;
}

FieldDescription readField(Element& e) {
    FieldDescription f{e.required("name"), {}, {}};
    enum class Type { String, Number, Boolean };
    const Type type =
        e.choice<Type>("type", {{"string", Type::String}, {"number", Type::Number}, {"boolean", Type::Boolean}})
            .value_or(Type::String);
    const std::string text = e.content();
    const bool hasValue = e.has("value"), hasSrc = e.has("src");
    // Counts the sources given; this line and the next together demand exactly one. An empty
    // "value" attribute counts as given, which is how a string field gets an empty text.
    if (int(hasValue) + int(hasSrc) + int(!text.empty()) > 1) e.error("give one of \"value\", \"src\" or content");
    if (!hasValue && !hasSrc && text.empty()) e.error("needs a value (\"value\", \"src\" or content)");
    if (hasSrc) {
        if (type != Type::String) e.error("only a string field can come from a file");
        f.src = e.path("src");
    }
    // The type decides how "value" is parsed. For a string that comes from a file, the value stays
    // empty and `src` holds the path.
    switch (type) {
        case Type::String: f.value = hasValue ? *e.string("value") : text; break;
        case Type::Number: f.value = e.number("value", -1e300, 1e300).value_or(0); break;
        case Type::Boolean: f.value = e.boolean("value").value_or(false); break;
    }
    // Needed besides the count above, which accepts content as the one source whatever the type
    // is.
    if (type != Type::String && !text.empty()) e.error("a number or boolean field takes \"value\"");
    return f;
}

// The frame of the first label named `name`, or 0.
int labelledFrame(const SymbolDescription& s, std::string_view name) {
    for (const FrameLabel& l : s.labels)
        if (l.name == name) return l.frame;
    // Frames start at 1, so 0 is free to mean that there is no such label.
    return 0;
}

// A goto to a label, kept until the whole symbol is read because the label may come after it.
// `action` is an index into the symbol's actions, which stays valid when that vector grows, as a
// pointer would not.
struct PendingGoto {
    size_t action;
    std::string label;
    pugi::xml_node node;
    std::string where;
};

void readFrame(Element& e, SymbolDescription& s, SymbolNotes& notes, std::vector<PendingGoto>& gotos) {
    if (!e.has("number")) e.error("needs a \"number\" attribute");
    const int frame = e.integer("number", 1, e.report().limits.maxFrames).value_or(1);
    notes.frames.push_back({frame, e.node(), e.where()});
    std::optional<std::string> label = e.string("label");
    using K = FrameAction::Kind;
    std::optional<K> action = e.choice<K>(
        "action",
        {{"stop", K::Stop}, {"play", K::Play}, {"gotoAndStop", K::GotoAndStop}, {"gotoAndPlay", K::GotoAndPlay}});
    std::optional<std::string> target = e.string("target");
    // Asks whether "action" is present and not whether it was understood, so a misspelt one gets
    // only the message from choice().
    if (!label && !e.has("action")) e.error("a frame needs a \"label\" or an \"action\"");
    if (label) {
        if (label->empty()) e.error("\"label\" must not be empty");
        // Only the labels read so far are searched, so the message lands on the second use.
        if (labelledFrame(s, *label) != 0) e.error("label \"" + *label + "\" is used twice");
        s.labels.push_back({*label, frame});
    }
    if (!action) return;
    const bool isGoto = *action == K::GotoAndStop || *action == K::GotoAndPlay;
    if (isGoto != target.has_value()) e.error(isGoto ? "a goto needs a \"target\"" : "only a goto takes a \"target\"");
    for (const FrameAction& a : s.actions)
        if (a.frame == frame) e.error("frame " + std::to_string(frame) + " has an action already");
    // Every target starts at 1. A goto gets its real one just below when it names a frame, or in
    // readSymbol() when it names a label.
    s.actions.push_back({frame, *action, 1});
    if (!isGoto || !target) return;
    const std::string_view t = trimmed(*target);
    // A whole number is a frame and anything else a label. A label spelt "10" cannot be reached by
    // name, since target="10" means frame 10.
    if (std::optional<int> number = numberFrom<int>(t)) {
        if (*number < 1) e.error("\"target\" frame " + std::to_string(*number) + " is before the first frame");
        s.actions.back().target = std::max(*number, 1);
        // A numeric target counts as a use of that frame, so it can lengthen the symbol or be
        // reported as past its end.
        notes.frames.push_back({*number, e.node(), e.where()});
    } else {
        gotos.push_back({s.actions.size() - 1, std::string(t), e.node(), e.where()});
    }
}

SymbolDescription readSymbol(Element& e, SymbolNotes& notes) {
    SymbolDescription s;
    s.where = e.where();
    s.name = e.required("name");
    s.behaviour = e.string("class").value_or("");
    if (e.has("class") && s.behaviour.empty()) e.error("\"class\" must not be empty");
    const std::optional<int> frames = e.integer("frames", 1, e.report().limits.maxFrames);
    std::vector<PendingGoto> gotos;
    e.children([&](Element& c) {
        if (c.tag() == "frame") return readFrame(c, s, notes, gotos);
        if (c.tag() == "field") return s.fields.push_back(readField(c));
        if (auto child = readChild(c, notes)) return s.children.push_back(std::move(*child));
        c.refuse();
    });
    // Waits until every label of the symbol is known. The labelled frame was noted by readFrame(),
    // so no further note is needed here. An unknown label is reported and leaves the target at 1.
    for (const PendingGoto& g : gotos) {
        const int frame = labelledFrame(s, g.label);
        if (frame == 0) e.report().error(g.node, g.where, "no frame is labelled \"" + g.label + "\"");
        s.actions[g.action].target = std::max(frame, 1);
    }
    int last = 1;
    // Without a "frames" attribute the symbol runs to the highest frame used: a child to 20 and a
    // goto to 30 give 30 frames, and the loop below finds nothing to report. With frames="24" the
    // length is fixed and the goto to 30 is an error.
    for (const FrameUse& use : notes.frames) last = std::max(last, use.frame);
    s.totalFrames = frames.value_or(last);
    for (const FrameUse& use : notes.frames)
        if (use.frame > s.totalFrames)
            e.report().error(use.node, use.where,
                             "frame " + std::to_string(use.frame) + " is past the symbol's last frame (" +
                                 std::to_string(s.totalFrames) + ")");
    // Has to follow the choice of totalFrames. From here on, a child without "to" lasts until the
    // symbol's end.
    for (ChildDescription& c : s.children)
        if (c.lastFrame == 0) c.lastFrame = s.totalFrames;
    return s;
}

FontDescription readFont(Element& e) {
    FontDescription f;
    f.family = e.required("family");
    f.src = e.path("src", {".ttf", ".otf", ".ttc"});
    enum class Style { Regular, Bold, Italic, BoldItalic };
    const Style style = e.choice<Style>("style", {{"regular", Style::Regular},
                                                  {"bold", Style::Bold},
                                                  {"italic", Style::Italic},
                                                  {"boldItalic", Style::BoldItalic}})
                            .value_or(Style::Regular);
    // One style word becomes two flags: boldItalic sets both, regular neither.
    f.bold = style == Style::Bold || style == Style::BoldItalic;
    f.italic = style == Style::Italic || style == Style::BoldItalic;
    return f;
}

// Both attributes are optional, but neither may be empty when given. How they fit the module's
// symbols is left to checkRoot(), since those may not be read yet.
RootDescription readRoot(Element& e) {
    RootDescription r;
    r.where = e.where();
    r.symbol = e.string("symbol").value_or("");
    r.code = e.string("code").value_or("");
    if (e.has("symbol") && r.symbol.empty()) e.error("\"symbol\" must not be empty");
    if (e.has("code") && r.code.empty()) e.error("\"code\" must not be empty");
    e.children([&](Element& c) {
        if (c.tag() != "field") return c.refuse();
        r.fields.push_back(readField(c));
    });
    return r;
}

// Finds cycles of symbols inside symbols, and chains nested deeper than the limit.
class NestingCheck {
public:
    // `notes` must run parallel to the module's symbols: entry i holds the references made inside
    // symbol i.
    NestingCheck(const ModuleDescription& module, const std::vector<SymbolNotes>& notes, Report& report)
        : module_(module), notes_(notes), report_(report), state_(module.symbols.size(), State::New) {
        // emplace keeps the first of two symbols with the same name; readModule() has already
        // reported the second.
        for (size_t i = 0; i < module.symbols.size(); ++i) index_.emplace(module.symbols[i].name, i);
    }

    void run() {
        // Each symbol serves as a starting point, because some are used by no other symbol.
        for (size_t i = 0; i < module_.symbols.size() && !failed_; ++i) visit(i);
    }

private:
    // Open means on the path now being walked, so meeting such a symbol again closes a cycle. Done
    // symbols are not entered again, so one that is used in many places is walked once.
    enum class State { New, Open, Done };

    void visit(size_t index) {
        if (state_[index] != State::New) return;
        state_[index] = State::Open;
        stack_.push_back(index);
        for (const Reference& ref : notes_[index].references) {
            auto found = index_.find(ref.symbol);
            // A name that the module does not define leads nowhere and is passed over without a
            // message.
            if (found == index_.end() || failed_) continue;
            const size_t t = found->second;
            // Must come before visit(), which returns at once for an Open symbol and would hide
            // the cycle. A symbol that contains itself is caught here as well, being Open while
            // its own references are walked.
            if (state_[t] == State::Open) return fail(ref, "symbol cycle: " + cycleText(t));
            if (stack_.size() >= static_cast<size_t>(report_.limits.maxNesting))
                return fail(ref, "symbols nest deeper than " + std::to_string(report_.limits.maxNesting));
            visit(t);
        }
        stack_.pop_back();
        state_[index] = State::Done;
    }
    void fail(const Reference& ref, const std::string& message) {
        report_.error(ref.node, ref.where, message);
        // Ends the whole search, so at most one message comes from it. The stack and the states
        // are left as they are, and the object is good for one run.
        failed_ = true;
    }
    std::string cycleText(size_t back) const {
        std::string text;
        // Only the path from `back` onwards belongs to the cycle. With Menu, Panel and Button open
        // and Button naming Panel, the text is "Panel -> Button -> Panel".
        auto from = std::find(stack_.begin(), stack_.end(), back);
        for (auto it = from; it != stack_.end(); ++it) text += module_.symbols[*it].name + " -> ";
        return text + module_.symbols[back].name;
    }

    const ModuleDescription& module_;
    const std::vector<SymbolNotes>& notes_;
    Report& report_;
    std::map<std::string, size_t, std::less<>> index_;  // the module's symbols by name
    std::vector<State> state_;
    std::vector<size_t> stack_;
    bool failed_ = false;
};

void checkRoot(Report& report, pugi::xml_node node, const std::string& where, const ModuleDescription& m) {
    const RootDescription& r = m.root;
    // Only the pair is restricted; a root with just a symbol or just a code entry has nothing to
    // check here.
    if (r.code.empty() || r.symbol.empty()) return;
    const int index = m.symbolIndex(r.symbol);
    if (index < 0)
        report.error(node, where,
                     "a root with a code entry must use one of the module's own symbols, not \"" + r.symbol + "\"");
    else if (!m.symbols[static_cast<size_t>(index)].behaviour.empty())
        report.error(node, where, "root symbol \"" + r.symbol + "\" binds a class; a root with a code entry cannot");
}

void readModule(Element& e, ModuleDescription& m) {
    // No "version" at all is accepted. The wide range lets version 2 get this message instead of
    // one about the range.
    if (auto version = e.integer("version", 1, 1000); version && *version != 1)
        e.error("version " + std::to_string(*version) + " is not understood (this reader knows 1)");
    // Grows in step with `m.symbols`, because NestingCheck pairs the two by index.
    std::vector<SymbolNotes> notes;
    std::set<std::string> names;
    // Kept, with its path, for checkRoot(): the root may come before the symbol it names.
    pugi::xml_node rootNode;
    std::string rootWhere;
    e.children([&](Element& c) {
        const std::string tag = c.tag();
        if (tag == "font") return m.fonts.push_back(readFont(c));
        if (tag == "root") {
            if (rootNode) return c.error("a module has one <root>");
            rootNode = c.node();
            rootWhere = c.where();
            m.root = readRoot(c);
            return;
        }
        if (tag != "symbol") return c.refuse();
        // Tested before the symbol is read, so the list never grows past the limit.
        if (m.symbols.size() == e.report().limits.maxSymbols)
            return c.error("more than " + std::to_string(e.report().limits.maxSymbols) + " symbols");
        SymbolNotes n;
        SymbolDescription s = readSymbol(c, n);
        // A symbol without a name was reported by required() and stays out of the set, so two of
        // them are not called duplicates. A real duplicate is still added below, which keeps
        // symbols and notes paired.
        if (!s.name.empty() && !names.insert(s.name).second) c.error("symbol \"" + s.name + "\" is defined twice");
        m.symbols.push_back(std::move(s));
        notes.push_back(std::move(n));
    });
    // Both checks need the complete list of symbols, so they wait until the children are done.
    if (rootNode) checkRoot(e.report(), rootNode, rootWhere, m);
    NestingCheck(m, notes, e.report()).run();
}

}  // namespace

// The newline goes between messages, never after the last. An empty list gives an empty text,
// which a PackResult takes as success.
std::string joinedMessages(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages) text += (text.empty() ? "" : "\n") + m;
    return text;
}

ModuleReadResult ModuleReader::read(std::string_view xml, const std::string& label, const ModuleLimits& limits) {
    ModuleReadResult result;
    Report report(xml, label, limits, result.errors);
    // Comes before the UTF-8 scan and the parser, so an oversized text costs neither. The message
    // concerns the whole text and has no line number.
    if (xml.size() > limits.maxManifestBytes) {
        result.errors.push_back(label + ": larger than " + std::to_string(limits.maxManifestBytes) + " bytes");
        return result;
    }
    // Stops at the first bad sequence and gives the offset of its lead byte, counted from 0, along
    // with the line.
    if (const size_t bad = invalidUtf8At(xml); bad != std::string_view::npos) {
        report.at(report.lineOf(bad), "not valid UTF-8 (byte " + std::to_string(bad) + ")");
        return result;
    }
    pugi::xml_document doc;
    // Naming the encoding keeps pugixml from guessing it. The nodes belong to `doc`, so those held
    // in notes and pending gotos are valid only while it lives.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        report.at(report.lineOf(static_cast<size_t>(parsed.offset)),
                  std::string("malformed XML: ") + parsed.description());
        return result;
    }
    pugi::xml_node top = doc.document_element();
    // Tested before an Element is made, so a different kind of document brings one message and not
    // one for each of its elements.
    if (std::string_view(top.name()) != "module") {
        report.error(top, "/" + std::string(top.name()), "the top element must be <module>");
        return result;
    }
    Element module(report, top, "/module");
    readModule(module, result.module);
    return result;
}

}  // namespace rt
