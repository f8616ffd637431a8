#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rt {

// Left and right are physical sides whatever the paragraph's direction; start and end follow it.
enum class TextFormatAlign { Left, Center, Right, Justify, Start, End };

// Character and paragraph formatting of a text field. An unset member keeps what is there
// when the format is applied, and in a format read back from a range it means "mixed".
struct TextFormat {
    // --- character members
    std::optional<std::string> font;  // family name, resolved through the FontRegistry
    std::optional<double> size;       // em size in pixels
    std::optional<uint32_t> color;    // 0xRRGGBB
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<double> letterSpacing;  // extra pixels after each character
    // --- paragraph members: a paragraph takes them from its first character
    std::optional<TextFormatAlign> align;
    std::optional<double> leading;  // extra pixels below each line
    std::optional<double> leftMargin;
    std::optional<double> rightMargin;
    std::optional<double> indent;  // first line, from the paragraph's start side; negative hangs

    // Times New Roman 12 px, black, left aligned, everything else off or zero.
    static TextFormat defaults();

    // Copies every member that `over` sets.
    void apply(const TextFormat& over);
    // The members on which both formats agree; the others are unset.
    TextFormat commonWith(const TextFormat& other) const;
    // The format with only its paragraph members, or without them.
    TextFormat paragraphPart() const;
    TextFormat characterPart() const;

    bool operator==(const TextFormat&) const = default;
};

}  // namespace rt
