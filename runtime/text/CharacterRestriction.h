#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The characters an input field accepts as typed, from a pattern such as "0-9a-z", "^0-9" or
// "a-z^q". "x-y" is a range of code points; "^" switches between accepting and refusing what follows
// (and at the start means that every character not named is accepted); "\" takes the next character
// as it is ("\-", "\^", "\\"). A later item wins over an earlier one. The empty pattern accepts nothing.
class CharacterRestriction {
public:
    explicit CharacterRestriction(std::string_view pattern);

    const std::string& pattern() const { return pattern_; }
    bool allows(char32_t c) const;
    // The text without the characters that are refused.
    std::string filter(std::string_view utf8) const;

private:
    struct Item {
        char32_t first, last;
        bool accept;
    };

    std::string pattern_;
    std::vector<Item> items_;
    bool acceptOthers_ = false;
};

}  // namespace rt
