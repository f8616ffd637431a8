#pragma once

#include <string>
#include <string_view>

// ECMAScript strings are sequences of UTF-16 code units; these work on such sequences, so any
// unit, a lone surrogate included, passes through unchanged.
namespace rt {

// ECMAScript `escape`: A-Z a-z 0-9 and @*_+-./ stay; units below 0x100 become "%XX", others
// "%uXXXX" (upper-case hex).
std::u16string escape(std::u16string_view text);
// ECMAScript `unescape`: "%uXXXX" and "%XX" (hex of either case) become the unit they name; a
// "%" that starts neither stays as it is.
std::u16string unescape(std::u16string_view text);

// UTF-8 to UTF-16; each byte that does not start a well-formed sequence gives U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate gives U+FFFD.
std::string toUtf8(std::u16string_view utf16);

}  // namespace rt
