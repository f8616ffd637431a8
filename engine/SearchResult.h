#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// One hit of a text search: the page element's `no` and an excerpt around the hit.
struct SearchHit {
    int page = 0;
    std::string text;
};

// A batch of hits; `endPage` is the position of the next page element to search, or none when the
// search reached the end of the list.
struct SearchResult {
    std::vector<SearchHit> result;
    std::optional<int> endPage;
};

}  // namespace engine
