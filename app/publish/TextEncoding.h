#pragma once

#include <string>
#include <string_view>

namespace publish {

// Publisher text files (configs, page words) as the reader needs them: UTF-8 without a byte-order mark.
class TextEncoding {
public:
    // The text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 (told by its byte-order mark,
    // or without one by a zero byte beside "<") is converted. Throws std::runtime_error naming
    // `label` and the byte offset when the bytes are not well-formed UTF-8 or UTF-16.
    static std::string utf8(std::string_view bytes, const std::string& label);
    // Without the control characters that XML cannot hold (tab and line feed stay, a carriage
    // return before a line feed goes, a form feed becomes a line feed).
    static std::string xmlSafe(std::string_view utf8);

private:
    static std::string fromUtf16(std::string_view bytes, bool bigEndian, const std::string& label);
};

}  // namespace publish
