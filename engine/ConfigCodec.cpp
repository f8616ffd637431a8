/*
 * Turns config text into its stored form and back; decode() runs the steps of encode() in reverse
 * order.
 */
#include "engine/ConfigCodec.h"

#include "runtime/values/Escape.h"

namespace engine {

std::u16string ConfigCodec::shift(std::u16string_view units, char16_t by) {
    std::u16string out(units);
    for (char16_t& c : out) c = char16_t(c + by);  // wraps past 0xFFFF, as String.fromCharCode does
    return out;
}

std::string ConfigCodec::encode(std::string_view text) {
    return rt::toUtf8(rt::escape(shift(rt::toUtf16(text), kShift)));
}

std::string ConfigCodec::decode(std::string_view stored) {
    // char16_t(-13) is 0xFFF3, so adding it modulo 0x10000 takes 13 away.
    return rt::toUtf8(shift(rt::unescape(rt::toUtf16(stored)), char16_t(-kShift)));
}

}  // namespace engine
