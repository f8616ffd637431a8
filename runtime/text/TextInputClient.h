#pragma once

#include <string_view>

namespace rt {

// The field that receives what the user types while it holds the device's text entry.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    // Finished text (UTF-8), to go in at the caret.
    virtual void commitText(std::string_view utf8) = 0;
    // Text that an input method is still composing (UTF-8; empty when it ended), shown at the caret
    // without being part of the text yet.
    virtual void composeText(std::string_view utf8) = 0;
};

}  // namespace rt
