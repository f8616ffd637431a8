/*
 * Converts between UTF-16 indices and byte offsets by walking the text from its start, reading
 * only lead bytes, which is why the text has to be valid UTF-8.
 */
#include "runtime/text/Utf16.h"

#include <glib.h>

#include <algorithm>

namespace rt::utf16 {

namespace {

// Bytes of the code point that starts with `lead`.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

int length(std::string_view utf8) { return indexAt(utf8, utf8.size()); }

size_t byteOffset(std::string_view utf8, int index) {
    size_t byte = 0;
    for (int units = 0; byte < utf8.size();) {
        size_t n = sequenceLength(static_cast<unsigned char>(utf8[byte]));
        units += n == 4 ? 2 : 1;
        // Stops before the code point that would pass `index`. With a 1-byte letter and then a
        // 4-byte code point, index 2 counts 1, then 3, and gives byte 1. A negative index gives 0.
        if (units > index) break;
        byte += n;
    }
    return std::min(byte, utf8.size());
}

int indexAt(std::string_view utf8, size_t byte) {
    byte = std::min(byte, utf8.size());
    int units = 0;
    for (size_t i = 0; i < byte;) {
        size_t n = sequenceLength(static_cast<unsigned char>(utf8[i]));
        // An offset inside a sequence counts its whole code point, so this rounds up where
        // byteOffset rounds down.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

std::string validUtf8(std::string_view s) {
    // GLib also rejects zero bytes when given a length, and the repair replaces them, so copying
    // `fixed` as a C string cuts nothing off.
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return std::string(s);
    gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string result(fixed);
    g_free(fixed);
    return result;
}

}  // namespace rt::utf16
