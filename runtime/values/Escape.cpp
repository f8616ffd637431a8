/*
 * Converts UTF-16 text to and from percent escapes, and converts text between UTF-8 and UTF-16.
 * escape and unescape work on single code units, so a character above U+FFFF is written as two
 * %uXXXX groups. toUtf16 and toUtf8 work on whole code points through decodeUtf8 and appendUtf8,
 * and split or join surrogate pairs themselves. Bad input is not reported to the caller: a broken
 * escape is copied as it stands, and broken UTF-8 or UTF-16 becomes U+FFFD.
 */
#include "runtime/values/Escape.h"

#include <utility>
#include <optional>

namespace rt {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool staysUnescaped(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    return std::u16string_view(u"@*_+-./").find(c) != std::u16string_view::npos;
}

// Writes the highest nibble first and pads with zeros, so 0x0A with 2 digits gives 0A. Bits above
// the given width are dropped, so the caller must pick a width that fits the value.
void appendHex(std::u16string& out, unsigned value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The unit named by `digits` hex digits at `text[from]`, if they are all there.
std::optional<char16_t> hexUnit(std::u16string_view text, size_t from, int digits) {
    if (from + digits > text.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexValue(text[from + i]);
        if (d < 0) return std::nullopt;
        value = value * 16 + unsigned(d);
    }
    return char16_t(value);
}

// The code point of the UTF-8 sequence at `s[i]` and its length; a malformed one (bad lead or
// continuation, overlong, surrogate, past U+10FFFF, cut short) is U+FFFD over one byte.
std::pair<char32_t, size_t> decodeUtf8(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    size_t length;
    char32_t cp, min;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so those
    // leads reach the last branch. min is the smallest code point that needs this length: E0 80 80
    // decodes to 0, which is below 0x800, and is refused at the end.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07, min = 0x10000;
    else return {kReplacement, 1};
    if (i + length > s.size()) return {kReplacement, 1};
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {kReplacement, 1};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
    return {cp, length};
}

// Does not check cp: the caller must keep surrogates and values past U+10FFFF out, as toUtf8 does.
// U+20AC comes out as E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string escape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (staysUnescaped(c)) {
            out += c;
        } else if (c < 0x100) {
            out += u'%';
            appendHex(out, c, 2);
        } else {
            out += u"%u";
            appendHex(out, c, 4);
        }
    }
    return out;
}

std::u16string unescape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            if (i + 1 < text.size() && text[i + 1] == u'u') {
                if (const auto unit = hexUnit(text, i + 2, 4)) {
                    out += *unit;
                    // Five more here and one from the loop step over the six units of %uXXXX. When
                    // the four digits are not all there, the two-digit form is tried next; it
                    // fails on the u, so the % is copied.
                    i += 5;
                    continue;
                }
            }
            if (const auto unit = hexUnit(text, i + 1, 2)) {
                out += *unit;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto [cp, length] = decodeUtf8(utf8, i);
        i += length;
        if (cp < 0x10000) {
            out += char16_t(cp);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        if (isHighSurrogate(c) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            // The low half has been used up with the high one; without this step it would be read
            // again as a lone surrogate.
            ++i;
        } else {
            appendUtf8(out, isHighSurrogate(c) || isLowSurrogate(c) ? kReplacement : c);
        }
    }
    return out;
}

}  // namespace rt
