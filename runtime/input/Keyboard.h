#pragma once

#include <cstdint>

namespace rt {

// The modifier keys held during an input event.
struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool operator==(const KeyModifiers&) const = default;
};

// Key codes of keyDown and keyUp. Letters and digits use their upper-case ASCII codes; the host
// maps its own key symbols onto these.
namespace Keyboard {

inline constexpr uint32_t BACKSPACE = 8;
inline constexpr uint32_t TAB = 9;
inline constexpr uint32_t ENTER = 13;
inline constexpr uint32_t SHIFT = 16;
inline constexpr uint32_t CONTROL = 17;
inline constexpr uint32_t ALT = 18;
inline constexpr uint32_t ESCAPE = 27;
inline constexpr uint32_t SPACE = 32;
inline constexpr uint32_t PAGE_UP = 33;
inline constexpr uint32_t PAGE_DOWN = 34;
inline constexpr uint32_t END = 35;
inline constexpr uint32_t HOME = 36;
inline constexpr uint32_t LEFT = 37;
inline constexpr uint32_t UP = 38;
inline constexpr uint32_t RIGHT = 39;
inline constexpr uint32_t DOWN = 40;
inline constexpr uint32_t DELETE = 46;
// Device keys sit above the character range so they never clash with a letter.
inline constexpr uint32_t MENU = 0x01000012;
inline constexpr uint32_t BACK = 0x01000016;
inline constexpr uint32_t SEARCH = 0x0100001F;

// 'A'..'Z' (either case) -> 65..90.
constexpr uint32_t letter(char c) { return static_cast<uint32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }
// 0..9 -> 48..57.
constexpr uint32_t digit(int d) { return static_cast<uint32_t>('0' + d); }

}  // namespace Keyboard

}  // namespace rt
