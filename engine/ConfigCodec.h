#pragma once

#include <string>
#include <string_view>

namespace engine {

// The scrambling of the stored engine config, shared with the publishing tool: every UTF-16 code
// unit is shifted up by kShift (modulo 0x10000), then the result is escaped as ECMAScript's
// `escape` does. Units are never checked as Unicode in between, so units that the shift moves
// into or out of the surrogate range round-trip.
class ConfigCodec {
public:
    static constexpr char16_t kShift = 13;

    // UTF-8 text to its stored, ASCII form.
    static std::string encode(std::string_view text);
    // The stored form back to UTF-8 text.
    static std::string decode(std::string_view stored);

private:
    static std::u16string shift(std::u16string_view units, char16_t by);
};

}  // namespace engine
