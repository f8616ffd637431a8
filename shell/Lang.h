#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The shell's built-in interface texts: for each of seven languages one text per language key, the
// same keys in every language. Names and keys compare exactly, case included.
class Lang {
public:
    // The languages in table order.
    static const std::vector<std::string>& languages();
    // The keys in table order.
    static const std::vector<std::string>& keys();

    Lang();

    // The text for that language and key when both exist and the text is not empty.
    std::optional<std::string> getString(std::string_view language, std::string_view key) const;

    // language -> key -> text
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> lang;
};

}  // namespace shell
