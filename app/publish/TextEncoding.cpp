/*
 * Turns a file's bytes into checked UTF-8, and cleans UTF-8 text for use in XML. utf8() chooses
 * the encoding from the first bytes and either validates the text itself or hands it to
 * fromUtf16(), which joins bytes into units and checks surrogate pairs before converting.
 * Malformed input ends in refuse(), which throws, so no partly converted text is returned.
 * xmlSafe() is a separate step that does no validation.
 */
#include "app/publish/TextEncoding.h"

#include <glib.h>

#include <stdexcept>

#include "runtime/values/Escape.h"

namespace publish {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

[[noreturn]] void refuse(const std::string& label, size_t offset, const char* what) {
    throw std::runtime_error(label + ": byte " + std::to_string(offset) + ": " + what +
                             "; save the file as UTF-8");
}

}  // namespace

std::string TextEncoding::fromUtf16(std::string_view bytes, bool bigEndian, const std::string& label) {
    if (bytes.size() % 2) refuse(label, bytes.size() - 1, "UTF-16 text with an odd number of bytes");
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes 3C 00 give 0x003C, "<", in little-endian order; in big-endian order the same
        // character is 00 3C.
        units[i] = char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    for (size_t i = 0; i < units.size(); ++i) {
        if (isHighSurrogate(units[i]) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // Steps over the low half of a valid pair such as D83D DE00, which would otherwise be
            // refused as a lone surrogate on the next turn.
            ++i;
        } else if (isHighSurrogate(units[i]) || isLowSurrogate(units[i])) {
            refuse(label, 2 * i, "UTF-16 text with a lone surrogate");
        }
    }
    return rt::toUtf8(units);
}

std::string TextEncoding::utf8(std::string_view bytes, const std::string& label) {
    // The marks count in the offsets that the messages give.
    if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
        const size_t mark = kUtf16LeMark.size();
        return fromUtf16(bytes.substr(mark), bytes.starts_with(kUtf16BeMark), label);
    }
    // Without a mark, the zero byte beside "<" tells the byte order. Nothing is cut off here,
    // since these two bytes are the first character of the text.
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') return fromUtf16(bytes, false, label);
    if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') return fromUtf16(bytes, true, label);
    const size_t mark = bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    const std::string_view text = bytes.substr(mark);
    const gchar* end = nullptr;
    // A zero byte also fails this check, because GLib refuses NUL when it is given a length. `end`
    // then points at the first byte not accepted.
    if (!g_utf8_validate_len(text.data(), text.size(), &end))
        refuse(label, mark + size_t(end - text.data()), "not UTF-8 (a byte that starts no UTF-8 character)");
    return std::string(text);
}

std::string TextEncoding::xmlSafe(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Only the line feed of a CR LF pair is written, so "a\r\nb\rc" becomes "a\nb\nc".
        if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        if (c == '\f' || c == '\r') out += '\n';
        else if (c >= 0x20 || c == '\t' || c == '\n') out += char(c);
    }
    return out;
}

}  // namespace publish
