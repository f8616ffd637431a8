#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rt {

enum class URLRequestMethod { Get, Post };

struct URLRequestHeader {
    std::string name;
    std::string value;
};

// What to load: a plain path (relative ones join the loader's base folder), a file:// URL, or an
// http(s) URL. For GET, non-empty `data` goes into the query string; for POST it is the body.
struct URLRequest {
    URLRequest() = default;
    explicit URLRequest(std::string u) : url(std::move(u)) {}

    std::string url;
    URLRequestMethod method = URLRequestMethod::Get;
    std::string data;
    std::vector<URLRequestHeader> requestHeaders;
    // The body's type for POST.
    std::string contentType = "application/x-www-form-urlencoded";
};

}  // namespace rt
