/*
 * Checks a config in two stages and reports problems as lists of messages. elementProblems looks
 * at values alone and runs before a BookLayout exists; fileProblems needs that layout and compares
 * its file names with the disk. Neither throws for what it finds: `require` turns a non-empty list
 * into one exception, so a user sees the problems of a stage together. `parse` comes before both
 * and does throw, on text that can't be decoded or parsed.
 */
#include "app/publish/ConfigCheck.h"

#include <cmath>
#include <stdexcept>

#include "app/publish/BookLayout.h"
#include "app/publish/TextEncoding.h"
#include "app/publish/XmlText.h"
#include "runtime/values/Value.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

// Caps the missing-file messages, so a book without its pictures doesn't print two lines for every
// page.
constexpr size_t kMissingFilesShown = 5;

// One row of the table below; a further whole-number setting with fixed limits needs just another
// row. Limits that depend on the page count are checked in elementProblems instead.
struct NumberRule {
    const char* path;
    bool optional;  // absent or empty is fine (the reader takes 0 or no fill)
    double min, max;
};

// The whole numbers the reader reads to lay the book out and name its files.
constexpr NumberRule kNumbers[] = {
    {"pages", false, 1, ConfigCheck::kMaxPages},
    {"width", false, 1, ConfigCheck::kMaxSide},
    {"height", false, 1, ConfigCheck::kMaxSide},
    {"pagesOffset", true, -ConfigCheck::kMaxPagesOffset, ConfigCheck::kMaxPagesOffset},
    {"content/attr/digits", true, 0, ConfigCheck::kMaxDigits},
};

std::string problem(const std::string& label, const std::string& element, const std::string& reason) {
    return label + ": <" + element + ">: " + reason;
}

// Empty when `text` is a whole number within [min, max] (or empty and optional).
std::string numberProblem(const std::string& text, bool optional, double min, double max) {
    // Optional covers absence alone: a value that is present must still be a whole number in
    // range.
    if (text.empty() && optional) return {};
    const std::string range =
        "must be a whole number from " + rt::Value::numberToString(min) + " to " + rt::Value::numberToString(max);
    if (text.empty()) return range + ", and is missing or empty";
    const double n = rt::Value::stringToNumber(text);
    // The negated range test also catches text that converts to NaN, such as "abc", which a plain
    // n < min || n > max would let through.
    if (!(n >= min && n <= max) || n != std::floor(n)) return range + ", not \"" + text + "\"";
    return {};
}

int pagesOf(const pugi::xml_node& config) {
    return rt::toIntSafe(rt::Value::stringToNumber(XmlText::at(config, "pages")));
}

}  // namespace

// Decodes to UTF-8 first and parses that text, so the returned string is what `doc` was built from
// and can be written out as it is.
std::string ConfigCheck::parse(pugi::xml_document& doc, std::string_view bytes, const std::string& label) {
    std::string text = TextEncoding::utf8(bytes, label);
    XmlText::parse(doc, text, label);
    return text;
}

// Continues after a problem, so one run can report a bad width and a bad source together.
std::vector<std::string> ConfigCheck::elementProblems(const pugi::xml_node& config, const std::string& label) {
    std::vector<std::string> out;
    for (const NumberRule& rule : kNumbers)
        if (std::string p = numberProblem(XmlText::at(config, rule.path), rule.optional, rule.min, rule.max); !p.empty())
            out.push_back(problem(label, rule.path, p));
    const int pages = pagesOf(config);
    // The checks below use pages - 1 as their upper limit, which means nothing without a page. A
    // count below 1 was already reported by the table.
    if (pages >= 1) {
        // With 12 pages the limit is 11, so a firstPage of 12 is refused.
        if (std::string p = numberProblem(XmlText::at(config, "firstPage"), true, 0, pages - 1); !p.empty())
            out.push_back(problem(label, "firstPage", p + " (pages count from 0)"));
        for (const pugi::xml_node& e : config.first_element_by_path("content/exceptions").children("page"))
            if (std::string p = numberProblem(XmlText::at(e, "no"), false, 0, pages - 1); !p.empty())
                out.push_back(problem(label, "content/exceptions/page/no", p + " (pages count from 0)"));
    }
    // The comparison is exact, so an absent source is a problem too, reported as "".
    const std::string source = XmlText::at(config, "content/attr/source");
    if (source != "file" && source != "class")
        out.push_back(problem(label, "content/attr/source",
                              "is \"" + source + "\": the reader shows page content only for \"file\" or \"class\""));
    return out;
}

std::vector<std::string> ConfigCheck::fileProblems(const BookLayout& layout, const fs::path& bookFolder,
                                                   const std::string& label) {
    std::vector<std::string> out;
    // The pages of a remote book are not expected in the local folder, so there is nothing to look
    // for.
    if (layout.remote()) return out;
    std::vector<std::string> missing;
    for (int page = 0; page < layout.pages(); ++page) {
        const BookLayout::Files files = layout.files(page);
        if (!files.refused.empty()) {
            out.push_back(problem(label, "content/attr",
                                  "page " + std::to_string(page) + ": the file name part \"" + files.refused +
                                      "\" would leave the book folder"));
            // A refused name is not looked up on disk; the other pages are still checked.
            continue;
        }
        // Normal and large files count separately, so one page can add two entries. An absent path
        // is skipped, as that page's content is not a file.
        for (const std::optional<std::string>& file : {files.normal, files.large})
            if (file && !fs::is_regular_file(bookFolder / *file))
                missing.push_back(label + ": page " + std::to_string(page) + ": " + (bookFolder / *file).string() +
                                  " is missing");
    }
    // Refused names are listed in full, while missing files are cut: 8 of them give five messages
    // and then "and 3 more".
    for (size_t i = 0; i < missing.size() && i < kMissingFilesShown; ++i) out.push_back(missing[i]);
    if (missing.size() > kMissingFilesShown)
        out.push_back(label + ": and " + std::to_string(missing.size() - kMissingFilesShown) +
                      " more page files are missing");
    return out;
}

void ConfigCheck::require(const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    std::string all;
    // One problem a line, with no newline at the end; an empty list has returned above without
    // throwing.
    for (const std::string& p : problems) all += (all.empty() ? "" : "\n") + p;
    throw std::runtime_error(all);
}

}  // namespace publish
