/*
 * Serves canned replies to real sockets, with one thread that accepts connections and one more for
 * each connection. A connection thread reads a request, records it, copies the matching reply out
 * of the route table and sends it, stalling or pausing where the reply says so. Routes and
 * recorded requests are shared between these threads and the test under one mutex, which is not
 * held while a reply is sent. The waiting loops check a stop flag, which lets the destructor join
 * the threads. A route has to be set before the request for it arrives, or the client gets the
 * 404.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A tiny HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for loader tests. Every connection gets one
// reply from the route table and is closed; unknown paths get 404.
namespace rt::test {

struct HttpReply {
    HttpReply() = default;
    HttpReply(int code, std::string text, std::vector<std::pair<std::string, std::string>> extra = {})
        : status(code), body(std::move(text)), headers(std::move(extra)) {}

    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<size_t> contentLength;  // announced length; body.size() when unset
    size_t chunkSize = 0;                 // sends the body in pieces of this size (0: at once)
    int chunkDelayMs = 0;                 // pause before each piece
    // Where the reply stops and holds the connection open until the client leaves.
    enum class Stall { None, BeforeReply, AfterBody } stall = Stall::None;
    // Sends the body in chunked encoding, again and again until the client leaves.
    bool endless = false;
};

struct HttpRequestRecord {
    std::string method;
    std::string target;  // path and query
    std::string headers;  // the raw header lines
    std::string body;
};

class LocalHttpServer {
public:
    // The address leaves the port at 0, so the kernel picks a free one and getsockname reads it
    // back. The socket already listens when the constructor returns, so a client may connect
    // before the acceptor thread has run.
    LocalHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error(std::string("LocalHttpServer: ") + std::strerror(errno));
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    // The flag has to be set before the joins, or the loops would not end. A stalled reply notices
    // it within about 20 ms, while a thread still waiting for a request can hold the join for up
    // to 2 seconds.
    ~LocalHttpServer() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& t : connections_) t.join();  // the acceptor is gone: nothing adds to the list
        ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // A second call for the same path replaces the reply. One that is already being sent is not
    // affected, since serve works on its own copy. The path is given without a query.
    void route(std::string path, HttpReply reply) {
        std::lock_guard lock(mutex_);
        routes_[std::move(path)] = std::move(reply);
    }

    int port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    // Returns a copy, so the caller can walk through it while connection threads go on adding
    // records.
    std::vector<HttpRequestRecord> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // A loopback port that nothing listens on (bound, then released).
    static int closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The short timeout brings the loop back to the stop flag. A plain blocking accept
            // would leave the destructor waiting in join until another client came.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            // The thread owns the descriptor and closes it after serve returns, whichever way
            // serve ended.
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // Waits up to `ms` for input; false when the server stops or the peer has gone.
    bool waitReadable(int fd, int ms) const {
        // The flag is read once, before the wait, so a stop that comes during it shows only at the
        // next call. A peer that closed its side counts as readable, and the recv that follows
        // returns 0.
        pollfd p{fd, POLLIN, 0};
        return !stop_ && ::poll(&p, 1, ms) > 0;
    }

    // Collects input until the blank line that ends the headers, however the bytes were split on
    // the way. Gives nullopt when the client closes or stays silent for 2 seconds before that
    // point; a body cut short is still returned as far as it came.
    std::optional<HttpRequestRecord> readRequest(int fd) const {
        std::string in;
        char buf[4096];
        size_t headerEnd;
        while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
            if (!waitReadable(fd, 2000)) return std::nullopt;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            in.append(buf, size_t(n));
        }
        HttpRequestRecord r;
        const std::string_view head(in.data(), headerEnd);
        // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the method is the first 3
        // characters and the target the 4 from position 4.
        const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
        r.method = std::string(head.substr(0, sp1));
        r.target = std::string(head.substr(sp1 + 1, sp2 - sp1 - 1));
        r.headers = std::string(head.substr(head.find("\r\n") + 2));
        // The recv that brought the end of the headers may have brought body bytes too; they are
        // the start of the body and must not be waited for again.
        r.body = in.substr(headerEnd + 4);
        const size_t length = contentLength(r.headers);
        while (r.body.size() < length && waitReadable(fd, 2000)) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            r.body.append(buf, size_t(n));
        }
        return r;
    }

    // Reads and discards what the client still sends, since unread input would keep poll returning
    // at once. The end is a recv of 0 or an error, or the server stopping.
    void waitForPeerToLeave(int fd) const {
        char buf[256];
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }

    static size_t contentLength(const std::string& headers) {
        std::string lower(headers);
        // Header names are case-insensitive, so the search runs on a lower-case copy. The cast
        // matters because tolower is undefined for negative char values.
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("content-length:");
        // The name with its colon is 15 characters long. stoul skips the space after it and stops
        // at the line end.
        return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15));
    }

    // send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
    // client that hung up into a false result; otherwise SIGPIPE would end the test process.
    static bool sendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(size_t(n));
        }
        return true;
    }

    void sendEndlessly(int fd, const std::string& piece) const {
        if (!sendAll(fd, "HTTP/1.1 200 Reply\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")) return;
        char size[32];
        // Chunk sizes are written in hex: a piece of 4096 bytes is announced as 1000. The piece
        // must not be empty, because a chunk of size 0 marks the end of the body.
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        const std::string chunk = size + piece + "\r\n";
        while (!stop_ && sendAll(fd, chunk)) {
        }
    }

    void serve(int fd) {
        auto request = readRequest(fd);
        if (!request) return;
        HttpReply reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(*request);
            // The query takes no part in the lookup: "/find?page=3" is looked up as "/find".
            // Without a question mark, find gives npos and substr keeps the whole target.
            auto it = routes_.find(request->target.substr(0, request->target.find('?')));
            reply = it != routes_.end() ? it->second : HttpReply{404, "not found"};
        }
        if (reply.stall == HttpReply::Stall::BeforeReply) return waitForPeerToLeave(fd);
        // An endless reply uses only the body; its status, headers and chunk settings are ignored.
        if (reply.endless) return sendEndlessly(fd, reply.body);
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\nContent-Length: " +
                           std::to_string(reply.contentLength.value_or(reply.body.size())) + "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!sendAll(fd, head)) return;
        // A body of 300000 bytes with a chunkSize of 30000 goes out in ten pieces; with a
        // chunkSize of 0 it goes out in one.
        const size_t step = reply.chunkSize ? reply.chunkSize : std::max<size_t>(reply.body.size(), 1);
        for (size_t at = 0; at < reply.body.size() && !stop_; at += step) {
            if (reply.chunkDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.chunkDelayMs));
            if (!sendAll(fd, std::string_view(reply.body).substr(at, step))) return;
        }
        // Holding the connection open makes a client that was promised more bytes wait for them,
        // where a close would tell it at once that the body is short.
        if (reply.stall == HttpReply::Stall::AfterBody) return waitForPeerToLeave(fd);
        ::shutdown(fd, SHUT_WR);
    }

    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destroying thread writes it while the other threads read it.
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    // Guards the routes and the requests; mutable so that requests() can lock it while const.
    mutable std::mutex mutex_;
    std::map<std::string, HttpReply> routes_;
    std::vector<HttpRequestRecord> requests_;
    std::vector<std::thread> connections_;
};

}  // namespace rt::test
