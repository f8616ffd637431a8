/*
 * Checks that URLStream hands out bytes while a load is still running, and what stays readable
 * after an end or a close. The fixture's server sends one patterned body slowly, in pieces, and
 * the log is attached before any load. Each test loads, pumps until the event it waits for, and
 * compares what readBytes returns with the body.
 */
#include "runtime/loading/URLStream.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/values/Errors.h"
#include "tests/runtime/loading/LoadFixture.h"

namespace rt {
namespace {

using test::HttpReply;
using test::LoadEventLog;
using test::pumpFor;
using test::pumpUntil;

class URLStreamTest : public test::LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        body = patterned(120000);
        HttpReply reply{200, body};
        // Six pieces with 20 ms before each, about 120 ms in all, so that several progress events
        // can come before the end.
        reply.chunkSize = 20000;
        reply.chunkDelayMs = 20;
        server.route("/stream", reply);
        log.attach(stream);
    }

    URLStream stream;
    LoadEventLog log;
    std::string body;
};

TEST_F(URLStreamTest, BytesAreReadableAsTheyArrive) {
    std::string read;
    size_t readsBeforeEnd = 0;
    stream.addEventListener("progress", [&](Event&) {
        EXPECT_TRUE(stream.connected());
        // What is available is what has arrived less what this listener has already taken.
        EXPECT_EQ(stream.bytesAvailable(), stream.bytesLoaded() - read.size());
        read += stream.readBytes();
        ++readsBeforeEnd;
    });
    stream.load(URLRequest(server.url("/stream")));
    // Holds as soon as load() returns, before any event was dispatched.
    EXPECT_TRUE(stream.connected());
    ASSERT_TRUE(pumpUntil([&] { return log.ended(); }));
    EXPECT_EQ(log.summary(), "httpStatus,open,progress,complete");
    EXPECT_GE(readsBeforeEnd, 2u);
    EXPECT_EQ(read, body);
    EXPECT_EQ(stream.bytesAvailable(), 0u);
    EXPECT_FALSE(stream.connected());
}

TEST_F(URLStreamTest, ReadBytesTakesWhatIsAskedOrThrows) {
    stream.load(URLRequest(server.url("/stream")));
    ASSERT_TRUE(pumpUntil([&] { return log.ended(); }));
    EXPECT_EQ(stream.readBytes(5), body.substr(0, 5));
    EXPECT_EQ(stream.bytesAvailable(), body.size() - 5);
    // Asks for 120000 bytes when 119995 are left. The next read still gets all of those, so a read
    // that throws must take nothing.
    EXPECT_THROW(stream.readBytes(body.size()), RangeError);
    EXPECT_EQ(stream.readBytes(), body.substr(5));
    EXPECT_EQ(stream.readBytes(), "");
}

TEST_F(URLStreamTest, MissingResourceEndsInIoError) {
    stream.load(URLRequest(server.url("/missing")));
    ASSERT_TRUE(pumpUntil([&] { return log.ended(); }));
    // Gives an event after the end time to appear in the log.
    pumpFor(30);
    EXPECT_EQ(log.summary(), "httpStatus,ioError");
    EXPECT_EQ(log.status, 404);
    EXPECT_FALSE(stream.connected());
}

TEST_F(URLStreamTest, CloseKeepsWhatArrivedAndStopsEvents) {
    stream.addEventListener("progress", [&](Event&) { stream.close(); });
    stream.load(URLRequest(server.url("/stream")));
    ASSERT_TRUE(pumpUntil([&] { return log.count("progress") > 0; }));
    pumpFor(300);
    EXPECT_EQ(log.summary(), "httpStatus,open,progress");
    EXPECT_FALSE(stream.connected());
    // How much had arrived by the close depends on timing, so the test asks only for something,
    // and for it to be the start of the body.
    const size_t available = stream.bytesAvailable();
    EXPECT_GT(available, 0u);
    EXPECT_EQ(stream.readBytes(), body.substr(0, available));
}

TEST_F(URLStreamTest, LocalFileStreams) {
    const std::string path = writeFile("data.bin", body);
    stream.load(URLRequest(path));
    ASSERT_TRUE(pumpUntil([&] { return log.ended(); }));
    // A local file gives the same events as an HTTP load, less the status.
    EXPECT_EQ(log.summary(), "open,progress,complete");
    EXPECT_EQ(stream.readBytes(), body);
    EXPECT_EQ(stream.bytesTotal(), body.size());
}

}  // namespace
}  // namespace rt
