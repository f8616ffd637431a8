/*
 * Checks percent-escaping of UTF-16 text in both directions, and the conversions between UTF-8 and
 * UTF-16. Escaping works on single 16-bit units, so it carries even lone surrogates through
 * unchanged, while the UTF conversions replace ill-formed input with U+FFFD. Tables hold the
 * chosen cases, and one sweep covers the full range of code units.
 */
#include "runtime/values/Escape.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

struct EscapeCase {
    std::u16string plain;
    std::u16string escaped;
};

// Outputs of ECMAScript's escape() for the same inputs.
const EscapeCase kEscapeCases[] = {
    {u"", u""},
    {u"a b+c@/*_-.", u"a%20b+c@/*_-."},
    {u"AZaz09", u"AZaz09"},
    {u"~!#$%^&()=,;:?'\"", u"%7E%21%23%24%25%5E%26%28%29%3D%2C%3B%3A%3F%27%22"},
    {u"\u00E9", u"%E9"},
    {u"\u0627\u0644", u"%u0627%u0644"},
    {std::u16string(1, u'\0') + u"\u00FF\u0100\uFFFF", u"%00%FF%u0100%uFFFF"},
    {u"\n\t", u"%0A%09"},
    {u"\U0001F600", u"%uD83D%uDE00"},
    {std::u16string(1, char16_t(0xDC00)), u"%uDC00"},  // a lone surrogate is one more unit
};

TEST(Escape, GivesTheOutputOfEcmaScriptEscape) {
    // Units below 0x100 that need escaping take two digits and larger ones take four after a u, so
    // U+00FF gives %FF and U+0100 gives %u0100.
    for (const EscapeCase& c : kEscapeCases) {
        EXPECT_EQ(escape(c.plain), c.escaped) << toUtf8(c.escaped);
        EXPECT_EQ(unescape(c.escaped), c.plain) << toUtf8(c.escaped);
    }
}

TEST(Escape, UnescapeLeavesMalformedSequencesAsTheyAre) {
    const EscapeCase cases[] = {
        {u"%zz", u"%zz"},
        {u"%u12", u"%u12"},
        {u"%", u"%"},
        {u"%4", u"%4"},
        {u"%u00zz41", u"%u00zz41"},
        {u"%U0041", u"%U0041"},          // only a lower-case u starts the long form
        {u"%A", u"%%41"},                // the first % stays, the second starts a sequence
        {u"ABC", u"%u0041BC"},
        {u"\uABCD\u00E9", u"%uabcd%e9"},  // hex of either case
        {u"\u01211", u"%u01211"},         // four digits, then plain text
        {u"%u1G", u"%u1G"},
    };
    // Only decoding is checked, as these pairs need not hold in reverse: %uabcd decodes, but
    // escape writes upper-case digits.
    for (const EscapeCase& c : cases) EXPECT_EQ(unescape(c.escaped), c.plain) << toUtf8(c.escaped);
}

TEST(Escape, EveryCodeUnitRoundTrips) {
    std::u16string all;
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the
    // loop.
    for (unsigned u = 0; u <= 0xFFFF; ++u) all += char16_t(u);
    const std::u16string escaped = escape(all);
    for (const char16_t c : escaped) ASSERT_LT(c, 0x80);
    // The text contains a percent sign too, which survives because it is itself escaped as %25.
    EXPECT_EQ(unescape(escaped), all);
}

struct UtfCase {
    std::string utf8;
    std::u16string utf16;
};

TEST(Escape, ConvertsBetweenUtf8AndUtf16) {
    const UtfCase cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\u0627\u0644\u0646\u064A\u0644", u"\u0627\u0644\u0646\u064A\u0644"},
        {"\u20AC\uFFFD\uFFFF", u"\u20AC\uFFFD\uFFFF"},
        {"\U0001F600\U0010FFFF", u"\U0001F600\U0010FFFF"},
    };
    for (const UtfCase& c : cases) {
        EXPECT_EQ(toUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(toUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Escape, MalformedUtf8BecomesReplacementCharacters) {
    const UtfCase cases[] = {
        {"a\xC3", u"a\uFFFD"},                        // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x82" "A", u"\uFFFD\uFFFDA"},           // a bad continuation
        {"\xFF", u"\uFFFD"},
    };
    // Each rejected byte yields one U+FFFD: E2 82 before an A gives two, and the A is then read as
    // ordinary text. The bytes cannot be recovered from the result, so there is no reverse check.
    for (const UtfCase& c : cases) EXPECT_EQ(toUtf16(c.utf8), c.utf16);
}

TEST(Escape, LoneSurrogatesBecomeReplacementCharactersInUtf8) {
    const std::u16string lone = {char16_t(0xD83D), u'a', char16_t(0xDE00), char16_t(0xD800)};
    EXPECT_EQ(toUtf8(lone), "\uFFFDa\uFFFD\uFFFD");
}

}  // namespace
}  // namespace rt
