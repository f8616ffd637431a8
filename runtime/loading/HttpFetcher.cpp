/*
 * Runs one blocking transfer on libcurl's easy interface and returns its error text. fetch() sets
 * up a Transfer that the three callbacks share: header lines settle which response is the final
 * one, body data goes on to the sink, and the progress callback watches for cancelling, stalls and
 * the deadline. A callback ends the transfer by its return value after setting a field in the
 * Transfer, so errorText() looks at those fields before libcurl's own message. The Transfer, the
 * header list and the request data must outlive curl_easy_perform().
 */
#include "runtime/loading/HttpFetcher.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string_view>

namespace rt {

namespace {

using Clock = std::chrono::steady_clock;

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
    FetchSink& sink;
    CURL* curl;
    // Measured from `lastActivity`, so it starts again with each touch(); `deadline` is measured
    // from `started` and is not extended.
    std::chrono::duration<double, std::milli> timeout;
    std::chrono::duration<double, std::milli> deadline;
    Clock::time_point started = Clock::now();
    Clock::time_point lastActivity = started;
    curl_off_t lastUploaded = 0;
    bool redirectPending = false;  // the response being read names a Location
    bool stalled = false;
    bool overdue = false;
    bool cancelled = false;
    int failedStatus = 0;

    void touch() { lastActivity = Clock::now(); }
    // Once true it stays true, so errorText() can still tell a cancelled transfer after the
    // callbacks have ended.
    bool stop() { return cancelled = cancelled || sink.cancelled(); }
    void endOfHeaders();
};

// Runs at the blank line after each block of headers. A 302 with a Location returns early and the
// 200 that follows is reported; a 304, or a 3xx without a Location, counts as the final response.
// A status of 400 or more reaches the sink through httpStatus() but never through opened().
void Transfer::endOfHeaders() {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // Interim answers and the redirects that libcurl follows are not the response.
    if (code < 200 || (code >= 300 && code != 304 && redirectPending)) return;
    sink.httpStatus(static_cast<int>(code));
    if (code >= 400) {
        failedStatus = static_cast<int>(code);
        return;
    }
    // libcurl gives -1 when the length is unknown; the sink then gets 0.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    sink.opened(length > 0 ? static_cast<uint64_t>(length) : 0);
}

// `prefix` must be in lower case, as only the characters of `s` are lowered.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// libcurl calls this once per header line, for every response in a redirect chain. The status line
// clears redirectPending, so a Location from an earlier response does not count for the next one.
// Returning 0 instead of the line's length makes libcurl abort.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    t.touch();
    if (t.stop()) return 0;
    if (startsWithNoCase(line, "http/"))
        t.redirectPending = false;
    else if (startsWithNoCase(line, "location:"))
        t.redirectPending = true;
    else if (line == "\r\n" || line == "\n")
        t.endOfHeaders();
    return t.failedStatus ? 0 : line.size();  // a failed status needs no body
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    t.touch();
    if (t.stop()) return 0;
    t.sink.received(std::string_view(data, size * count));
    return size * count;
}

// libcurl also calls this while no data moves, which is how a stall is noticed at all. Upload
// progress counts as activity because neither of the other callbacks need run while a long POST
// body is being sent.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.stop()) return 1;
    if (uploaded != t.lastUploaded) {
        t.lastUploaded = uploaded;
        t.touch();
    }
    const auto now = Clock::now();
    t.stalled = now - t.lastActivity > t.timeout;
    t.overdue = now - t.started > t.deadline;
    return t.stalled || t.overdue ? 1 : 0;
}

void initCurlOnce() {
    // Fetches may start on several workers at once, and the global set-up must run only once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool headerIsSafe(const URLRequestHeader& h) {
    // A line break inside a name or value would end the header early and turn the rest into
    // another header line.
    auto clean = [](const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; };
    return !h.name.empty() && h.name.find(':') == std::string::npos && clean(h.name) && clean(h.value);
}

// Headers that fail headerIsSafe() are left out without an error. The caller owns the returned
// list, which is null when nothing was added.
curl_slist* requestHeaders(const URLRequest& request) {
    curl_slist* list = nullptr;
    bool hasContentType = false;
    for (const URLRequestHeader& h : request.requestHeaders) {
        if (!headerIsSafe(h)) continue;
        // "content-type" has 12 characters, so the length test turns the prefix match into a match
        // of the whole name. A header given this way wins over request.contentType.
        hasContentType = hasContentType || (h.name.size() == 12 && startsWithNoCase(h.name, "content-type"));
        list = curl_slist_append(list, (h.name + ": " + h.value).c_str());
    }
    if (request.method == URLRequestMethod::Post && !hasContentType && !request.contentType.empty())
        list = curl_slist_append(list, ("Content-Type: " + request.contentType).c_str());
    return list;
}

// For methods other than POST the data becomes the query: "a?x=1" with "y=2" gives "a?x=1&y=2",
// and "a" gives "a?y=2".
std::string requestUrl(const std::string& url, const URLRequest& request) {
    if (request.method == URLRequestMethod::Post || request.data.empty()) return url;
    return url + (url.find('?') == std::string::npos ? '?' : '&') + request.data;
}

// The order matters: an abort by a callback also gives a libcurl error code, whose text would hide
// the real reason.
std::string errorText(const Transfer& t, CURLcode code, const char* detail) {
    if (t.cancelled) return "cancelled";
    if (t.overdue) return "not done after " + std::to_string(std::lround(t.deadline.count())) + " ms";
    if (t.stalled || code == CURLE_OPERATION_TIMEDOUT)
        return "timed out after " + std::to_string(std::lround(t.timeout.count())) + " ms without data";
    if (t.failedStatus) return "HTTP status " + std::to_string(t.failedStatus);
    return *detail ? detail : curl_easy_strerror(code);
}

}  // namespace

std::string HttpFetcher::fetch(const std::string& url, const URLRequest& request, const LoadOptions& options,
                               FetchSink& sink) {
    initCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return "cannot start an HTTP transfer";
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(requestHeaders(request), curl_slist_free_all);
    const std::string target = requestUrl(url, request);
    // At least 1 ms, because libcurl takes a connection time-out of 0 as its own default.
    const double timeoutMs = std::max(options.timeoutMs, 1.0);
    Transfer t{sink, curl.get(), std::chrono::duration<double, std::milli>(timeoutMs),
               std::chrono::duration<double, std::milli>(std::max(options.deadlineMs, 1.0))};
    char detail[CURL_ERROR_SIZE] = "";

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    // Keeps libcurl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeoutMs)));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Without this, libcurl never calls onProgress().
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (request.method == URLRequestMethod::Post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The explicit size lets the body hold zero bytes. libcurl does not copy the data;
        // `request` outlives the blocking call.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.data.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.data.data());
    }

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK && !t.failedStatus) return {};
    return errorText(t, code, detail);
}

}  // namespace rt
