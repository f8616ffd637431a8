#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The engine config's numbers that size or index something: the page count, the first page, the
// page size, and the offset and zero padding of page-file names. Each is read within its bounds,
// so no config makes the reader allocate by its word or compute outside the range of its types.
// A value out of bounds is replaced (by the nearest bound, or 0 where none makes sense) and logged
// once, naming the element and its text, until that text changes. The publishing tool refuses the
// same values before it writes a book.
class ConfigNumbers {
public:
    static constexpr int kMaxPages = 100000;
    static constexpr int kMaxSide = 20000;  // pixels of a page side
    static constexpr int kMaxDigits = 12;
    static constexpr int kMaxPagesOffset = 1000000;

    // Element texts are read from the engine Manager's config at every call.
    // 0 to kMaxPages; absent or empty: 0.
    int pages() const;
    // 0 to pages() - 1 (0 in a book without pages); absent or empty: 0.
    int firstPage() const;
    // 1 to kMaxSide; 0 (logged) when absent, not a number or not above 0: the pages have no size.
    double width() const { return side("width"); }
    double height() const { return side("height"); }
    // -kMaxPagesOffset to kMaxPagesOffset; absent or not a number: 0.
    int pagesOffset() const;
    // content/attr/digits, at most kMaxDigits; none when the element is absent or empty.
    std::optional<int> digits() const;

private:
    double side(const char* element) const;
    // `value` within [low, high], or `fallback` when it is NaN; logs a replacement.
    double bounded(const char* element, const std::string& text, double value, double low, double high,
                   double fallback) const;
    void report(const char* element, const std::string& text, const std::string& reason, double used) const;

    mutable std::map<std::string, std::string, std::less<>> reported_;  // element -> text logged last
};

}  // namespace engine
