/*
 * Checks which characters a restriction pattern lets through, by filtering whole strings and by
 * asking about single code points, including some beyond 16 bits.
 */
#include "runtime/text/CharacterRestriction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rt {
namespace {

TEST(CharacterRestriction, FiltersAsThePatternSays) {
    struct Case {
        const char* pattern;
        std::string typed, kept;
    };
    // A caret switches to refusing: "a-z^q" turns "quiz" into "uiz". A leading caret starts from
    // everything allowed. A backslash makes the next character literal, as does a hyphen with no
    // range around it.
    const std::vector<Case> cases = {
        {"0-9a-z", "aZ9-_b", "a9b"},
        {"^0-9", "a1b2!", "ab!"},
        {"a-z^q", "quiz", "uiz"},
        {"A-Z^A-C", "ABCDZ", "DZ"},
        {"", "anything", ""},
        {"\\-\\^", "a-^b", "-^"},
        {"\\\\", "a\\b", "\\"},
        {"a-", "ab-", "a-"},
        {"-z", "a-z", "-z"},
        {"z-a", "amz", "amz"},  // a backwards range counts from its lower end
        {"\u0621-\u064A ", "سلام abc", "سلام "},
        {"^ ", "a b\tc", "ab\tc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CharacterRestriction r(c.pattern);
        EXPECT_EQ(r.filter(c.typed), c.kept);
        EXPECT_EQ(r.pattern(), c.pattern);
    }
}

TEST(CharacterRestriction, AllowsSingleCodePoints) {
    CharacterRestriction r("\U0001F600-\U0001F64F");
    EXPECT_TRUE(r.allows(U'\U0001F601'));
    EXPECT_FALSE(r.allows(U'a'));
    EXPECT_EQ(r.filter("x\U0001F602y"), "\U0001F602");
}

}  // namespace
}  // namespace rt
