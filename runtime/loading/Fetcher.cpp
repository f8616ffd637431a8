/*
 * Sorts a URL into local file, HTTP or unsupported, then streams the source into the caller's
 * sink. fetch() puts a BoundedSink between the source and that sink, so options.maxBytes applies
 * to both kinds of source. The file read loop sees a passed limit as a cancel, and fetch() then
 * replaces that outcome with an error naming the limit. Failures come back as text in the Outcome;
 * a file read to its end leaves the text empty.
 */
#include "runtime/loading/Fetcher.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/loading/HttpFetcher.h"

namespace rt {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

std::string lowerScheme(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// An incomplete or invalid escape stays as written: "%41" becomes "A", while "%4g" fails on its
// second digit and is copied unchanged.
std::string percentDecoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi = s[i] == '%' && i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
        int lo = hi >= 0 ? hexValue(s[i + 2]) : -1;
        if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "file:///a/b", "file://localhost/a/b" and "file:/a/b" name /a/b; other hosts are not ours.
std::optional<std::string> fileUrlPath(std::string_view url) {
    // Skips "file:"; the caller has already matched the scheme, so these five characters exist.
    std::string_view rest = url.substr(5);
    // The query and fragment are cut before decoding, so an escaped "%23" or "%3F" stays part of
    // the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    return percentDecoded(rest);
}

// An absolute path ignores the base: "/app" with "img/a.png" gives "/app/img/a.png", but with
// "/a.png" just "/a.png".
std::string joined(std::string_view base, std::string_view path) {
    if (base.empty() || path.starts_with('/')) return std::string(path);
    std::string out(base);
    if (!out.ends_with('/')) out += '/';
    return out += path;
}

// Hands on what arrives until the source turns out to be longer than the limit, then stops it.
class BoundedSink : public FetchSink {
public:
    BoundedSink(FetchSink& sink, uint64_t maxBytes) : sink_(sink), maxBytes_(maxBytes) {}

    bool exceeded() const { return exceeded_; }

    bool cancelled() const override { return exceeded_ || sink_.cancelled(); }
    void httpStatus(int status) override { sink_.httpStatus(status); }
    void opened(uint64_t total) override {
        // An announced size over the limit stops the fetch before any byte is passed on. An
        // unknown size arrives as 0 and passes, leaving the check to received().
        exceeded_ = total > maxBytes_;
        if (!exceeded_) sink_.opened(total);
    }
    void received(std::string_view chunk) override {
        if (exceeded_) return;
        received_ += chunk.size();
        // Exactly maxBytes_ is still allowed. The chunk that crosses the limit is withheld whole:
        // with a limit of 100000, a first chunk of 65536 goes through and a second one, making
        // 131072, does not.
        exceeded_ = received_ > maxBytes_;
        if (!exceeded_) sink_.received(chunk);
    }

private:
    FetchSink& sink_;
    uint64_t maxBytes_;
    uint64_t received_ = 0;
    bool exceeded_ = false;
};

}  // namespace

Fetcher::Target Fetcher::resolve(std::string_view url, std::string_view baseDirectory) {
    const std::string scheme = lowerScheme(url);
    if (scheme == "http" || scheme == "https") return {Target::Kind::Http, std::string(url)};
    if (scheme == "file") {
        if (auto path = fileUrlPath(url)) return {Target::Kind::File, joined(baseDirectory, *path)};
        return {Target::Kind::Unsupported, std::string(url)};
    }
    if (!scheme.empty()) return {Target::Kind::Unsupported, std::string(url)};
    return {Target::Kind::File, joined(baseDirectory, url)};
}

Fetcher::Outcome Fetcher::fetch(const URLRequest& request, const LoadOptions& options, FetchSink& sink,
                                bool acceptFolder) {
    if (request.url.empty()) return {"empty URL"};
    const Target target = resolve(request.url, options.baseDirectory);
    BoundedSink bounded(sink, options.maxBytes);
    Outcome outcome;
    switch (target.kind) {
        case Target::Kind::File: outcome = readFile(target.location, bounded, acceptFolder); break;
        case Target::Kind::Http: outcome = {HttpFetcher::fetch(target.location, request, options, bounded)}; break;
        case Target::Kind::Unsupported: return {"unsupported URL: " + target.location};
    }
    // Checked after the source has returned, because stopping it through cancelled() leaves only a
    // general error such as "cancelled".
    if (bounded.exceeded())
        outcome.error = target.location + " is larger than the limit of " + std::to_string(options.maxBytes) + " bytes";
    return outcome;
}

Fetcher::Outcome Fetcher::readFile(const std::string& path, FetchSink& sink, bool acceptFolder) {
    // Non-blocking, so that opening a FIFO returns at once; its type is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {"cannot open " + path + ": " + std::strerror(errno)};
    // Closes the descriptor on every return below, and also if the sink throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st{};
    // Examines the open descriptor rather than the path, so the type checked belongs to the very
    // file that is read.
    if (::fstat(fd, &st) != 0) return {"cannot read " + path + ": " + std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) {
        if (acceptFolder) return {"", true};
        return {path + " is a folder"};
    }
    if (!S_ISREG(st.st_mode)) return {path + " is not a regular file"};

    // The size is only an announcement: the loop reads until end of file, so a file that grows
    // meanwhile delivers more.
    sink.opened(static_cast<uint64_t>(st.st_size));
    std::string buffer(kReadChunk, '\0');
    for (;;) {
        // Polled before each read, including the first, so a file refused by opened() is never
        // read.
        if (sink.cancelled()) return {"cancelled"};
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) return {};
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again after
            // another cancel check.
            if (errno == EINTR) continue;
            return {"cannot read " + path + ": " + std::strerror(errno)};
        }
        sink.received(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
}

}  // namespace rt
