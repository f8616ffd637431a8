#pragma once

namespace engine {

// Which pages keep their decoded pictures: those within a few spreads of the current page. Every
// page stays registered; a page outside lets go of its pixels and loads them again when asked for,
// so a long book holds a bounded amount of pictures whatever has been visited.
class PixelReleasePolicy {
public:
    static constexpr int kDefaultSpreadsKept = 3;

    PixelReleasePolicy() = default;
    explicit PixelReleasePolicy(int spreadsKept) : spreadsKept_(spreadsKept) {}

    // The spread of the two-page view that holds `page`: page 0 alone, then [1, 2], [3, 4], ...
    static int spreadOf(int page);
    // Whether `page` is at most spreadsKept() spreads from the spread of `currentPage`.
    bool keeps(int page, int currentPage) const;
    int spreadsKept() const { return spreadsKept_; }
    void setSpreadsKept(int spreads) { spreadsKept_ = spreads < 0 ? 0 : spreads; }

private:
    int spreadsKept_ = kDefaultSpreadsKept;
};

}  // namespace engine
