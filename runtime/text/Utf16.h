#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 indices over UTF-8 text: the text APIs count in UTF-16 code units, the strings hold UTF-8.
// The text is taken to be valid UTF-8.
namespace rt::utf16 {

// Code units of the text (a code point above U+FFFF counts two).
int length(std::string_view utf8);
// The byte offset of a UTF-16 index, clamped to [0, length]; an index inside a surrogate pair counts
// as the start of its code point.
size_t byteOffset(std::string_view utf8, int index);
// The UTF-16 index of a byte offset (clamped to the text).
int indexAt(std::string_view utf8, size_t byte);
// The text with every malformed sequence replaced by U+FFFD, so that the functions above may trust it.
std::string validUtf8(std::string_view s);

}  // namespace rt::utf16
