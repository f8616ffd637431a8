/*
 * Runs URLLoader against the local server and against files in the test's folder, and checks the
 * order of events, the data and the error texts. Most tests go through run, which loads one
 * request, pumps until the end and checks what holds for every load: nothing is dispatched inside
 * load() and exactly one end event comes. The tests that close, replace or destroy a loader build
 * their own, because run insists on an end and on a single load. In the expected summaries a run
 * of progress events appears once, so tests that care about the number count them separately.
 */
#include "runtime/loading/URLLoader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "tests/runtime/loading/LoadFixture.h"

namespace rt {
namespace {

using test::HttpReply;
using test::LoadEventLog;
using test::pumpFor;
using test::pumpUntil;

// Short enough for a test to wait for; normal loads keep a margin for a busy machine.
constexpr double kStallTimeoutMs = 300;
constexpr double kNormalTimeoutMs = 5000;

class URLLoaderTest : public test::LoadFixture {
protected:
    // Loads `url` with a fresh loader and pumps until its end.
    LoadEventLog run(const std::string& url, URLLoaderDataFormat format = URLLoaderDataFormat::Text,
                     double timeoutMs = kNormalTimeoutMs) {
        return run(URLRequest(url), format, timeoutMs);
    }
    // Sets only the stall timeout; the other options keep their defaults.
    LoadEventLog run(const URLRequest& request, URLLoaderDataFormat format = URLLoaderDataFormat::Text,
                     double timeoutMs = kNormalTimeoutMs) {
        LoadOptions options;
        options.timeoutMs = timeoutMs;
        return run(request, format, options);
    }
    // The other overloads end here. The base folder is set last, so relative names resolve to the
    // test's folder whatever the caller's options held.
    LoadEventLog run(const URLRequest& request, URLLoaderDataFormat format, LoadOptions options) {
        loader = std::make_shared<URLLoader>(format);
        options.baseDirectory = dir.string();
        loader->options() = options;
        LoadEventLog log;
        // Attached before load(), so the check that load() dispatches nothing can see an event
        // that comes too early.
        log.attach(*loader);
        loader->load(request);
        // Events may come only while the test pumps, so a caller can still add listeners after
        // load() returns.
        EXPECT_TRUE(log.types.empty()) << "dispatched inside load(): " << log.summary();
        EXPECT_TRUE(pumpUntil([&] { return log.ended(); })) << request.url << " never ended";
        pumpFor(30);  // nothing may follow the end
        EXPECT_EQ(log.count("complete") + log.count("ioError"), 1) << log.summary();
        EXPECT_FALSE(loader->loading());
        return log;
    }

    // Replaced by each run and kept after it, so a test can read the data and byte counts of its
    // latest load.
    std::shared_ptr<URLLoader> loader;
};

TEST_F(URLLoaderTest, HttpTextArrivesWithStatusAndOpen) {
    server.route("/text", HttpReply{200, "hello, reader"});
    const LoadEventLog log = run(server.url("/text"));
    EXPECT_EQ(log.summary(), "httpStatus,open,progress,complete");
    EXPECT_EQ(log.status, 200);
    EXPECT_EQ(loader->data(), "hello, reader");
    EXPECT_EQ(loader->bytesLoaded(), 13u);
    EXPECT_EQ(loader->bytesTotal(), 13u);
}

TEST_F(URLLoaderTest, HttpBinaryReportsGrowingProgress) {
    const std::string body = patterned(300000);
    HttpReply reply{200, body};
    // Ten pieces with 15 ms before each spread the body over about 150 ms, time enough for more
    // than one progress event.
    reply.chunkSize = 30000;
    reply.chunkDelayMs = 15;
    server.route("/binary", reply);
    const LoadEventLog log = run(server.url("/binary"), URLLoaderDataFormat::Binary);
    ASSERT_EQ(log.summary(), "httpStatus,open,progress,complete");
    EXPECT_EQ(loader->data(), body);
    // Has to stop the test on failure, since back() below needs at least one entry.
    ASSERT_GE(log.progress.size(), 2u) << "progress comes as chunks arrive";
    // Strictly greater: a progress event without new bytes would fail here.
    for (size_t i = 1; i < log.progress.size(); ++i) EXPECT_GT(log.progress[i].first, log.progress[i - 1].first);
    for (const auto& [loaded, total] : log.progress) EXPECT_EQ(total, body.size());
    EXPECT_EQ(log.progress.back().first, body.size());
}

TEST_F(URLLoaderTest, RedirectsAreFollowed) {
    server.route("/text", HttpReply{200, "moved here"});
    // The Location has no host, so the loader must resolve it against the address it asked. The
    // 302 itself is not reported: the log holds a single httpStatus, with the 200 of the final
    // reply.
    server.route("/old", HttpReply{302, "", {{"Location", "/text"}}});
    const LoadEventLog log = run(server.url("/old"));
    EXPECT_EQ(log.summary(), "httpStatus,open,progress,complete");
    EXPECT_EQ(log.status, 200);
    EXPECT_EQ(loader->data(), "moved here");
}

TEST_F(URLLoaderTest, HttpFailuresEndInIoError) {
    HttpReply shortBody{200, "only part"};
    // Announces 1000 bytes but sends the 9 of the body and closes, so the loader has to notice
    // that the rest is missing.
    shortBody.contentLength = 1000;
    HttpReply stall;
    stall.stall = HttpReply::Stall::BeforeReply;
    // Copied once the length is set, so it makes the same promise of 1000 bytes. The connection
    // stays open this time, and only the stall timeout can end the load.
    HttpReply stallInBody = shortBody;
    stallInBody.stall = HttpReply::Stall::AfterBody;
    server.route("/short", shortBody);
    server.route("/stall", stall);
    server.route("/stall-in-body", stallInBody);
    server.route("/loop", HttpReply{302, "", {{"Location", "/loop"}}});
    // A status of 0 goes with the rows where no httpStatus event comes, because no final reply was
    // received.
    struct Case {
        std::string url;
        std::string events;
        int status;
        const char* reason;  // part of the error text
        double timeoutMs = kNormalTimeoutMs;
    };
    // The event lists show how far each load got. A 404 is reported by its status but never opens,
    // while a body that breaks off has already given open and progress. A redirect loop ends
    // without a status, although the server did answer.
    const Case cases[] = {
        {server.url("/missing"), "httpStatus,ioError", 404, "404"},
        {server.url("/short"), "httpStatus,open,progress,ioError", 200, ""},
        {server.url("/stall"), "ioError", 0, "timed out", kStallTimeoutMs},  // far below the 5 s wait
        {server.url("/stall-in-body"), "httpStatus,open,progress,ioError", 200, "timed out", kStallTimeoutMs},
        {server.url("/loop"), "ioError", 0, "redirect"},
        {"http://127.0.0.1:" + std::to_string(test::LocalHttpServer::closedPort()) + "/", "ioError", 0, ""},
        {"ftp://127.0.0.1/file.txt", "ioError", 0, "unsupported"},
    };
    for (const Case& c : cases) {
        const LoadEventLog log = run(c.url, URLLoaderDataFormat::Text, c.timeoutMs);
        EXPECT_EQ(log.summary(), c.events) << c.url;
        EXPECT_EQ(log.status, c.status) << c.url;
        EXPECT_FALSE(log.errorText.empty()) << c.url;
        EXPECT_NE(log.errorText.find(c.reason), std::string::npos) << c.url << ": " << log.errorText;
        // Holds for the loads that had made progress as well: part of a body is not handed out as
        // data after an error.
        EXPECT_TRUE(loader->data().empty()) << c.url;
    }
}

// A source that would grow without end or never finish ends in ioError at its limit, and one that
// cannot be read without waiting for a writer (a FIFO, a device) is refused at once.
TEST_F(URLLoaderTest, SourcesEndAtTheirSizeAndTimeLimits) {
    // Comes in chunked encoding without an announced length, so the loader can only count what
    // arrives. The limit of 65536 bytes is reached after 16 pieces of 4096.
    HttpReply endless{200, std::string(4096, 'x')};
    endless.endless = true;
    HttpReply announcedTooLong{200, "short"};
    // Announces 10485760 bytes, sends 5 and keeps the connection open. The 5 bytes never reach the
    // limit of 1024, so the error has to come from the announced length.
    announcedTooLong.contentLength = 10u << 20;
    announcedTooLong.stall = HttpReply::Stall::AfterBody;
    HttpReply drip{200, std::string(200, 'd')};  // a byte every 40 ms: never a stall
    // 200 pieces at 40 ms each would take about 8 seconds, far more than the deadline of 400 ms.
    // The body is below its size limit, so the deadline alone can end this load.
    drip.chunkSize = 1;
    drip.chunkDelayMs = 40;
    server.route("/endless", endless);
    server.route("/announced", announcedTooLong);
    server.route("/drip", drip);
    writeFile("big.txt", std::string(5000, 'b'));
    // Nobody opens the FIFO for writing, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(0, ::mkfifo((dir / "fifo.txt").c_str(), 0600));
    struct Case {
        std::string url;
        uint64_t maxBytes;
        double deadlineMs;
        const char* reason;
    };
    // The deadlines of 60000 ms keep the time limit out of the rows that test something else.
    const Case cases[] = {
        {server.url("/endless"), 64 * 1024, 60000, "larger than the limit of 65536 bytes"},
        {server.url("/announced"), 1024, 60000, "larger than the limit of 1024 bytes"},
        {server.url("/drip"), 1024, 400, "not done after 400 ms"},
        {"big.txt", 4096, 60000, "larger than the limit of 4096 bytes"},
        {"fifo.txt", 4096, 60000, "not a regular file"},
        {"/dev/zero", 4096, 60000, "not a regular file"},
    };
    for (const Case& c : cases) {
        LoadOptions options;
        options.maxBytes = c.maxBytes;
        options.deadlineMs = c.deadlineMs;
        const LoadEventLog log = run(URLRequest(c.url), URLLoaderDataFormat::Text, options);
        EXPECT_EQ(log.count("ioError"), 1) << c.url << ": " << log.summary();
        EXPECT_NE(log.errorText.find(c.reason), std::string::npos) << c.url << ": " << log.errorText;
        EXPECT_TRUE(loader->data().empty()) << c.url;
    }
}

TEST_F(URLLoaderTest, PostSendsBodyAndHeaders) {
    server.route("/form", HttpReply{200, "ok"});
    URLRequest request(server.url("/form"));
    request.method = URLRequestMethod::Post;
    request.data = "a=1&b=2";
    // The second name contains a line break, which would start a header line of its own if it were
    // sent as it stands. The last check expects no trace of it in the raw headers.
    request.requestHeaders = {{"X-Book", "moby"}, {"Bad\r\nInjected", "x"}};
    run(request);
    const auto requests = server.requests();
    // Stops the test before the indexing below when no request arrived.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "a=1&b=2");
    // The request names no content type, so this is the one the loader adds for POST data.
    EXPECT_NE(requests[0].headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_NE(requests[0].headers.find("X-Book: moby"), std::string::npos);
    EXPECT_EQ(requests[0].headers.find("Injected"), std::string::npos);
}

TEST_F(URLLoaderTest, GetDataGoesIntoTheQuery) {
    server.route("/find", HttpReply{200, "found"});
    // The address already has a query, so the data must be joined to it with an ampersand and not
    // with a second question mark.
    URLRequest request(server.url("/find?page=3"));
    request.data = "q=whale";
    EXPECT_EQ(run(request).summary(), "httpStatus,open,progress,complete");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/find?page=3&q=whale");
}

TEST_F(URLLoaderTest, LocalFilesLoadByPathAndUrl) {
    // The file is 19 bytes: a UTF-8 byte order mark of 3 and a text of 16. The literal is split
    // because the C after \xBF would otherwise be read as another hex digit.
    const std::string path = writeFile("books/my chapter.txt", "\xEF\xBB\xBF" "Call me Ishmael.");
    struct Case {
        std::string url;
        URLLoaderDataFormat format;
        std::string data;
    };
    const Case cases[] = {
        {"books/my chapter.txt", URLLoaderDataFormat::Text, "Call me Ishmael."},  // joined to the base folder
        {path, URLLoaderDataFormat::Text, "Call me Ishmael."},
        {"file://" + (dir / "books/my%20chapter.txt").string(), URLLoaderDataFormat::Text, "Call me Ishmael."},
        {path, URLLoaderDataFormat::Binary, "\xEF\xBB\xBF" "Call me Ishmael."},  // binary keeps the mark
    };
    for (const Case& c : cases) {
        const LoadEventLog log = run(c.url, c.format);
        // Files have no status, so the log starts with open.
        EXPECT_EQ(log.summary(), "open,progress,complete") << c.url;
        EXPECT_EQ(loader->data(), c.data) << c.url;
        // Counts the bytes of the file, so it is 19 for text too, although the data there is 3
        // bytes shorter without the mark.
        EXPECT_EQ(loader->bytesTotal(), 19u) << c.url;
    }
}

TEST_F(URLLoaderTest, MissingFilesAndFoldersEndInIoError) {
    writeFile("books/a.txt", "a");
    // Folders are tried by relative and by absolute path; they exist and can be opened, but have
    // no content to load.
    for (const std::string& url : {std::string("books/none.txt"), std::string("books"), dir.string(), std::string()}) {
        const LoadEventLog log = run(url);
        EXPECT_EQ(log.summary(), "ioError") << url;
        EXPECT_FALSE(log.errorText.empty()) << url;
    }
}

TEST_F(URLLoaderTest, EmptyFileCompletesWithNoData) {
    writeFile("empty.txt", "");
    // No bytes arrive, so there is no progress event between open and complete.
    EXPECT_EQ(run("empty.txt").summary(), "open,complete");
    EXPECT_TRUE(loader->data().empty());
}

// A body that takes about a second, for loads stopped on the way.
HttpReply slowBody() {
    HttpReply reply{200, std::string(100000, 'x')};
    // 20 pieces with 50 ms before each.
    reply.chunkSize = 5000;
    reply.chunkDelayMs = 50;
    return reply;
}

TEST_F(URLLoaderTest, CloseStopsEveryLaterEvent) {
    server.route("/slow", slowBody());
    auto l = std::make_shared<URLLoader>();
    LoadEventLog log;
    log.attach(*l);
    // Closes the loader from inside the dispatch of its own event, the hardest moment for it to
    // stop.
    l->addEventListener("progress", [&](Event&) { l->close(); });
    l->load(URLRequest(server.url("/slow")));
    ASSERT_TRUE(pumpUntil([&] { return log.count("progress") > 0; }));
    // Long enough for about six more pieces, whose events would show up in the log.
    pumpFor(300);
    EXPECT_EQ(log.summary(), "httpStatus,open,progress");
    EXPECT_EQ(log.count("progress"), 1);
    EXPECT_FALSE(l->loading());
}

TEST_F(URLLoaderTest, CloseRightAfterLoadDispatchesNothing) {
    writeFile("a.txt", "a");
    URLLoader l;
    l.options().baseDirectory = dir.string();
    LoadEventLog log;
    log.attach(l);
    l.load(URLRequest("a.txt"));
    // Nothing has been pumped since load(), so an event the load may already have queued has to be
    // dropped as well.
    l.close();
    pumpFor(100);
    EXPECT_TRUE(log.types.empty()) << log.summary();
}

TEST_F(URLLoaderTest, ALoadReplacesTheRunningOne) {
    server.route("/slow", slowBody());
    server.route("/text", HttpReply{200, "second"});
    URLLoader l;
    LoadEventLog log;
    log.attach(l);
    l.load(URLRequest(server.url("/slow")));
    // The first load is still running and has reported nothing yet. Its events and bytes must not
    // mix with those of the second, hence one complete and only the second body.
    l.load(URLRequest(server.url("/text")));
    ASSERT_TRUE(pumpUntil([&] { return log.ended(); }));
    pumpFor(100);
    EXPECT_EQ(log.count("complete"), 1);
    EXPECT_EQ(l.data(), "second");
}

TEST_F(URLLoaderTest, LoaderDestroyedMidLoadDoesNotCrash) {
    server.route("/slow", slowBody());
    auto l = std::make_shared<URLLoader>();
    int heard = 0;
    // The last reference goes inside a listener; the worker's later reports find nobody.
    l->addEventListener("progress", [&](Event&) {
        ++heard;
        l.reset();
    });
    l->load(URLRequest(server.url("/slow")));
    ASSERT_TRUE(pumpUntil([&] { return !l; }));
    pumpFor(200);
    EXPECT_EQ(heard, 1);

    // Here the loader goes before any event was pumped; the pumping afterwards gives late reports
    // the chance to reach it.
    auto quiet = std::make_unique<URLLoader>();
    quiet->load(URLRequest(server.url("/slow")));
    quiet.reset();
    pumpFor(100);
}

}  // namespace
}  // namespace rt
