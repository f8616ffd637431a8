/*
 * Turns the pattern into an ordered list of code point ranges, each marked as accepted or refused.
 * A character is then tested against the whole list, and the last range that holds it decides.
 */
#include "runtime/text/CharacterRestriction.h"

#include <glib.h>

namespace rt {

namespace {

// Code points of valid UTF-8 (invalid bytes become U+FFFD first).
std::u32string codePoints(std::string_view utf8) {
    gchar* valid = g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size()));
    std::u32string result;
    for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) result.push_back(g_utf8_get_char(p));
    g_free(valid);
    return result;
}

}  // namespace

CharacterRestriction::CharacterRestriction(std::string_view pattern) : pattern_(pattern) {
    const std::u32string cps = codePoints(pattern);
    // The loop meets this same "^" again and flips accept, so "^0-9" accepts characters in general
    // and stores 0-9 as refused.
    acceptOthers_ = !cps.empty() && cps[0] == U'^';
    bool accept = true;
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c == U'^') {
            accept = !accept;
            continue;
        }
        if (c == U'\\' && i + 1 < cps.size()) c = cps[++i];
        char32_t last = c;
        // A hyphen makes a range only with a character after it; in "a-" it becomes an item of its
        // own.
        if (i + 2 < cps.size() && cps[i + 1] == U'-') {
            i += 2;
            last = cps[i] == U'\\' && i + 1 < cps.size() ? cps[++i] : cps[i];
        }
        // The ends are put in order, so "9-0" means the same as "0-9".
        items_.push_back({c <= last ? c : last, c <= last ? last : c, accept});
    }
}

bool CharacterRestriction::allows(char32_t c) const {
    bool result = acceptOthers_;
    for (const Item& item : items_)
        if (c >= item.first && c <= item.last) result = item.accept;
    return result;
}

std::string CharacterRestriction::filter(std::string_view utf8) const {
    std::string result;
    for (char32_t c : codePoints(utf8)) {
        if (!allows(c)) continue;
        gchar buffer[6];
        result.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
    }
    return result;
}

}  // namespace rt
