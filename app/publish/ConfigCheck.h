#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/ConfigNumbers.h"

namespace publish {

class BookLayout;

// What the reader needs of an engine config before a book can open, checked before anything is
// written. Each problem is one line: "<file>: <element>: <reason>".
class ConfigCheck {
public:
    // The reader's own bounds: what it would replace is refused here.
    static constexpr int kMaxPages = engine::ConfigNumbers::kMaxPages;
    static constexpr int kMaxSide = engine::ConfigNumbers::kMaxSide;  // pixels of a page side
    static constexpr int kMaxDigits = engine::ConfigNumbers::kMaxDigits;
    static constexpr int kMaxPagesOffset = engine::ConfigNumbers::kMaxPagesOffset;

    // Parses a config file's bytes as the reader will get them: UTF-8 (a byte-order mark dropped,
    // UTF-16 converted), well-formed, with a document element. Returns the UTF-8 text; throws
    // std::runtime_error naming `label` otherwise.
    static std::string parse(pugi::xml_document& doc, std::string_view bytes, const std::string& label);
    // Problems with the elements the reader reads: page count, size, file naming, first page,
    // content source, exceptions.
    static std::vector<std::string> elementProblems(const pugi::xml_node& config, const std::string& label);
    // Page files that the config names and `bookFolder` lacks, and names that would leave it. A
    // book whose pages come from a remote folder is not looked into.
    static std::vector<std::string> fileProblems(const BookLayout& layout, const std::filesystem::path& bookFolder,
                                                 const std::string& label);
    // Throws std::runtime_error holding the problems, one a line, when there are any.
    static void require(const std::vector<std::string>& problems);
};

}  // namespace publish
