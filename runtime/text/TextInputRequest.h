#pragma once

#include <string>

#include "runtime/geometry/Rectangle.h"

namespace rt {

// The label of the device keyboard's return key.
enum class ReturnKeyLabel { Default, Done, Go, Next, Search };
// Which letters the device keyboard capitalises by itself.
enum class AutoCapitalize { None, Word, Sentence, All };
// The layout the device keyboard opens with.
enum class SoftKeyboardType { Default, Punctuation, Url, Number, Contact, Email, Phone, DecimalPad };

// What a field asks of the device's text entry while it has the focus.
struct TextInputRequest {
    Rectangle area;  // the field's viewport, in stage coordinates
    bool multiline = false;
    bool password = false;
    bool autoCorrect = true;
    AutoCapitalize autoCapitalize = AutoCapitalize::None;
    ReturnKeyLabel returnKeyLabel = ReturnKeyLabel::Default;
    SoftKeyboardType keyboardType = SoftKeyboardType::Default;
    std::string locale = "en";

    bool operator==(const TextInputRequest&) const = default;
};

}  // namespace rt
