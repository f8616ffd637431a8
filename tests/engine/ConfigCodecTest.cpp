#include "engine/ConfigCodec.h"

#include <gtest/gtest.h>

#include "runtime/values/Escape.h"

namespace engine {
namespace {

bool isAscii(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The valid character whose unit lands `offset` (below kShift) units into the surrogate range
// once shifted.
std::string landingInSurrogates(int offset) {
    return rt::toUtf8(std::u16string(1, char16_t(0xD800 + offset - ConfigCodec::kShift)));
}

TEST(ConfigCodec, RoundTripsEveryKindOfText) {
    const std::string texts[] = {
        "",
        "<config><pages>12</pages><rtl>true</rtl><transition>PageFlip</transition></config>",
        "<c><title>\u0627\u0644\u0623\u0646\u0647\u0627\u0631 \u0648\u0627\u0644\u0635\u062D\u0627\u0631\u064A</title>"
        "<t>caf\u00E9 &amp; \"quotes\" 100%</t></c>",
        landingInSurrogates(0) + "x" + landingInSurrogates(5) + landingInSurrogates(ConfigCodec::kShift - 1),
        // Pairs: shifted, a high unit may become a low one and a low one may leave the range.
        "\U0001F600 \U00010000 \U0010FC00 \U0010FFFF",
        "\uFFF0\uFFFD\uFFFF\uFFF2\uFFF3",    // shifted past 0xFFFF, they wrap round to control units
        "\t\r\n ",
    };
    for (const std::string& text : texts) {
        const std::string stored = ConfigCodec::encode(text);
        EXPECT_TRUE(isAscii(stored)) << stored;
        EXPECT_EQ(ConfigCodec::decode(stored), text) << stored;
    }
}

TEST(ConfigCodec, StoredFormIsShiftedThenEscaped) {
    // The published books depend on these: the shift must never change.
    EXPECT_EQ(ConfigCodec::encode("A"), "N");
    EXPECT_EQ(ConfigCodec::encode("<a>"), "InK");
    EXPECT_EQ(ConfigCodec::encode("\u0627"), "%u0634");
    EXPECT_EQ(ConfigCodec::encode(" "), "-");
    EXPECT_EQ(ConfigCodec::encode("\uFFFD"), "%0A");
    EXPECT_EQ(ConfigCodec::encode(landingInSurrogates(0)), "%uD800");
    EXPECT_EQ(ConfigCodec::encode("\U0010FFFF"), "%uDC0C%uE00C");
    EXPECT_EQ(ConfigCodec::decode("%uD800%uD80C"), landingInSurrogates(0) + landingInSurrogates(12));
    EXPECT_EQ(ConfigCodec::decode("%u06a0%u06A0"), "\u0693\u0693");
}

}  // namespace
}  // namespace engine
