/*
 * Runs a loader against real files, a local HTTP server and byte strings, then compares the events
 * it sent and the content it holds. A test starts a load, pumps the main loop until a completion
 * or an error is logged, and only then looks at the result, because nothing is delivered inside
 * the call. The log listens on the loader's info object from set-up on, so a test that reuses the
 * loader clears the log between loads. Module handling is set through static functions and put
 * back after each test.
 */
#include "runtime/loading/Loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Sprite.h"
#include "runtime/modules/ClassDomain.h"
#include "tests/runtime/PixelProbe.h"
#include "tests/runtime/loading/LoadFixture.h"
#include "tests/runtime/loading/TestPictures.h"

namespace rt {
namespace {

using test::HttpReply;
using test::LoadEventLog;
using test::pixelNear;
using test::pumpFor;
using test::pumpUntil;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
// The explicit length is needed to count past the text: 4 signature bytes, 18 characters and the
// literal's closing zero byte make 23. A larger count would read beyond the literal.
const std::string kZip("PK\x03\x04rest of an archive", 23);

class LoaderTest : public test::LoadFixture {
protected:
    // The base class goes first, because it creates the folder that becomes the loader's base
    // directory. Relative addresses such as "a.png" then resolve inside that folder.
    void SetUp() override {
        LoadFixture::SetUp();
        loader = std::make_shared<Loader>();
        loader->options().baseDirectory = dir.string();
        log.attach(*loader->contentLoaderInfo());
    }
    void TearDown() override {
        // The factory and the extension belong to the class, not to one loader, so they would
        // carry over into the next test. The recording factory also captures the fixture and must
        // not stay installed after it is gone.
        Loader::setModuleFactory({});
        Loader::setModuleExtension(Loader::kDefaultModuleExtension);
        LoadFixture::TearDown();
    }

    // Pumps until the load ends and a little longer, to see that nothing follows.
    void finishLoad() {
        // A fatal check inside a helper leaves only the helper. After a timeout the calling test
        // goes on with its own checks.
        ASSERT_TRUE(pumpUntil([&] { return log.ended(); })) << log.summary();
        pumpFor(30);
        EXPECT_EQ(log.count("complete") + log.count("ioError"), 1) << log.summary();
        EXPECT_FALSE(loader->loading());
    }

    // Expects the content to be the loader's only child, and returns null when it is not a bitmap,
    // so callers must check the result. The checks are non-fatal because fatal ones cannot be used
    // in a function that returns a value.
    std::shared_ptr<Bitmap> bitmapContent() const {
        EXPECT_EQ(loader->numChildren(), 1);
        EXPECT_EQ(loader->content(), loader->numChildren() ? loader->getChildAt(0) : nullptr);
        return std::dynamic_pointer_cast<Bitmap>(loader->content());
    }

    // A factory that records its calls and answers with a fresh sprite.
    void recordModules() {
        Loader::setModuleFactory([this](const ModuleSource& source, const LoaderContext& context) {
            modules.push_back(source);
            contexts.push_back(context);
            return ModuleResult{std::make_shared<Sprite>(), {}};
        });
    }

    std::shared_ptr<Loader> loader;
    LoadEventLog log;
    std::vector<ModuleSource> modules;
    std::vector<LoaderContext> contexts;
};

TEST_F(LoaderTest, PicturesBecomeSmoothedBitmaps) {
    const std::string png = test::encodePng(10, 4, test::halves(kRed, kBlue, 10));
    const std::string jpeg = test::encodeJpeg(32, 8, test::halves(kRed, kBlue, 32));
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"4\">"
        "<rect width=\"5\" height=\"4\" fill=\"red\"/>"
        "<rect x=\"5\" width=\"5\" height=\"4\" fill=\"blue\"/></svg>";
    server.route("/cover.jpg", HttpReply{200, jpeg});
    // The names lie on purpose: the bytes decide.
    writeFile("cover.jpg", png);
    writeFile("art/cover.png", svg);
    struct Case {
        std::string url;
        std::string events;
        int width;
        size_t size;
    };
    // One case each for a relative path, an HTTP address and a file address. Only the HTTP load
    // reports a status, and it does so before the open event.
    const Case cases[] = {
        {"cover.jpg", "open,progress,init,complete", 10, png.size()},
        {server.url("/cover.jpg"), "httpStatus,open,progress,init,complete", 32, jpeg.size()},
        {"file://" + (dir / "art/cover.png").string(), "open,progress,init,complete", 10, svg.size()},
    };
    for (const Case& c : cases) {
        // Must come before the log is cleared: from the second case on it sends an unload event,
        // which would otherwise head the next summary.
        loader->unload();
        log.clear();
        loader->load(URLRequest(c.url));
        finishLoad();
        EXPECT_EQ(log.summary(), c.events) << c.url;
        auto bitmap = bitmapContent();
        ASSERT_TRUE(bitmap && bitmap->bitmapData()) << c.url << ": " << log.errorText;
        EXPECT_TRUE(bitmap->smoothing());
        EXPECT_EQ(bitmap->bitmapData()->width(), c.width);
        // The probes sit one pixel in from the left and right edges, x = 1 and 8 for width 10, or
        // 1 and 30 for width 32, well away from the colour boundary. The tolerance of 8 is there
        // for the lossy JPEG.
        EXPECT_TRUE(pixelNear(bitmap->bitmapData()->getPixel32(1, 2), kRed, 8)) << c.url;
        EXPECT_TRUE(pixelNear(bitmap->bitmapData()->getPixel32(c.width - 2, 2), kBlue, 8)) << c.url;
        EXPECT_EQ(loader->contentLoaderInfo()->bytesLoaded(), c.size);
        EXPECT_EQ(loader->contentLoaderInfo()->bytesTotal(), c.size);
        EXPECT_NE(loader->contentLoaderInfo()->url().find("cover"), std::string::npos);
    }
}

TEST_F(LoaderTest, ContentIsInPlaceAtInit) {
    writeFile("a.png", test::encodePng(2, 2, test::halves(kRed, kRed, 2)));
    // Shows that the listener ran at all; without it the checks inside could be skipped unnoticed.
    bool seen = false;
    loader->contentLoaderInfo()->addEventListener("init", [&](Event&) {
        seen = true;
        EXPECT_TRUE(loader->content());
        EXPECT_EQ(loader->contentLoaderInfo()->content(), loader->content());
        EXPECT_EQ(loader->numChildren(), 1);
    });
    loader->load(URLRequest("a.png"));
    finishLoad();
    EXPECT_TRUE(seen);
}

TEST_F(LoaderTest, UnloadRemovesTheContent) {
    writeFile("a.png", test::encodePng(2, 2, test::halves(kRed, kRed, 2)));
    loader->unload();  // nothing to unload: no event
    loader->load(URLRequest("a.png"));
    finishLoad();
    // Holding the content keeps it alive after the unload, so its cleared parent can still be
    // checked.
    auto content = loader->content();
    ASSERT_TRUE(content);
    loader->unload();
    EXPECT_EQ(log.summary(), "open,progress,init,complete,unload");
    EXPECT_EQ(loader->numChildren(), 0);
    EXPECT_FALSE(loader->content());
    EXPECT_FALSE(content->parent());
    loader->unload();
    EXPECT_EQ(log.count("unload"), 1);
}

// The pictures differ in width, 2 against 3, so the final width tells which one is in place.
TEST_F(LoaderTest, ALoadReplacesTheContent) {
    writeFile("red.png", test::encodePng(2, 2, test::halves(kRed, kRed, 2)));
    writeFile("blue.png", test::encodePng(3, 3, test::halves(kBlue, kBlue, 3)));
    loader->load(URLRequest("red.png"));
    finishLoad();
    log.clear();
    loader->load(URLRequest("blue.png"));
    EXPECT_EQ(log.summary(), "unload");  // the old content goes at once; the rest comes from the loop
    EXPECT_EQ(loader->numChildren(), 0);
    finishLoad();
    auto bitmap = bitmapContent();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->bitmapData()->width(), 3);
}

TEST_F(LoaderTest, BadSourcesEndInIoError) {
    const std::string png = test::encodePng(16, 16, test::halves(kRed, kBlue, 16));
    writeFile("notes.png", "plain text, not a picture");
    writeFile("cut.png", png.substr(0, png.size() / 2));
    struct Case {
        std::string url;
        std::string events;
    };
    // The events show how far each load got. A missing file never opens, and an unknown server
    // path reports only its status. The other two are read in full, with open and progress, and
    // fail when their bytes are decoded.
    const Case cases[] = {
        {"missing.png", "ioError"},
        {"notes.png", "open,progress,ioError"},
        {"cut.png", "open,progress,ioError"},
        {server.url("/missing.png"), "httpStatus,ioError"},
    };
    // One loader serves all the cases, so a failed load must leave it empty and ready for the
    // next. Leftover content would add an unload event to the following summary.
    for (const Case& c : cases) {
        log.clear();
        loader->load(URLRequest(c.url));
        finishLoad();
        EXPECT_EQ(log.summary(), c.events) << c.url;
        EXPECT_FALSE(log.errorText.empty()) << c.url;
        EXPECT_EQ(loader->numChildren(), 0) << c.url;
        EXPECT_FALSE(loader->content()) << c.url;
    }
}

// Even a load that is bound to fail reports later, from the loop, so a caller may still add
// listeners after the call returns. Loading from bytes has no transfer and sends neither open nor
// progress.
TEST_F(LoaderTest, EventsNeverComeFromInsideTheCall) {
    loader->load(URLRequest("missing.png"));
    EXPECT_TRUE(log.types.empty());
    finishLoad();
    EXPECT_EQ(log.summary(), "ioError");

    log.clear();
    loader->loadBytes(test::encodePng(2, 2, test::halves(kRed, kRed, 2)));
    EXPECT_TRUE(log.types.empty());
    finishLoad();
    EXPECT_EQ(log.summary(), "init,complete");
    ASSERT_TRUE(bitmapContent());
}

// A PNG of about 200 KB served over about a second.
HttpReply slowPicture() {
    // The value can outgrow 24 bits, as 255 * 104729 = 26705895 does, but the OR sets the whole
    // top byte, so each pixel stays opaque. Noise compresses badly, which keeps the file large.
    const test::PixelFn noise = [](int x, int y) { return 0xFF000000u | uint32_t(x * 7919 ^ y * 104729); };
    HttpReply reply{200, test::encodePng(256, 256, noise)};
    // Twenty chunks at 50 ms each give the second of transfer. The size is taken from the encoded
    // body, so the body must be filled in first.
    reply.chunkSize = reply.body.size() / 20;
    reply.chunkDelayMs = 50;
    return reply;
}

TEST_F(LoaderTest, CloseMidLoadStopsEveryEvent) {
    server.route("/big.png", slowPicture());
    // Closes the load from inside one of its own events, so the loader has to cope with being
    // stopped while it is still dispatching.
    loader->contentLoaderInfo()->addEventListener("progress", [&](Event&) { loader->close(); });
    loader->load(URLRequest(server.url("/big.png")));
    ASSERT_TRUE(pumpUntil([&] { return log.count("progress") > 0; }));
    pumpFor(300);
    EXPECT_EQ(log.summary(), "httpStatus,open,progress");
    EXPECT_EQ(loader->numChildren(), 0);
    EXPECT_FALSE(loader->loading());
}

TEST_F(LoaderTest, DestroyedMidLoadDoesNotCrash) {
    server.route("/big.png", slowPicture());
    // A separate reference keeps the info object alive once the listener below has released the
    // loader in the middle of a dispatch.
    auto info = loader->contentLoaderInfo();
    int heard = 0;
    info->addEventListener("progress", [&](Event&) {
        ++heard;
        loader.reset();
    });
    loader->load(URLRequest(server.url("/big.png")));
    ASSERT_TRUE(pumpUntil([&] { return !loader; }));
    // Spans about four chunk delays. A load that outlived its loader would send more progress and
    // raise the count above 1.
    pumpFor(200);
    EXPECT_EQ(heard, 1);

    // Gone while its worker decodes.
    auto other = std::make_shared<Loader>();
    other->loadBytes(slowPicture().body);
    other.reset();
    pumpFor(100);
    // The log listens to the first loader only, so these counts speak for that one and not for
    // `other`.
    EXPECT_EQ(log.count("complete") + log.count("ioError"), 0);
}

TEST_F(LoaderTest, ModulesGoToTheFactory) {
    recordModules();
    writeFile("book.MOD", "module bytes");
    writeFile("book.bin", kZip);
    writeFile("unpacked/module.xml", "<module/>");
    auto domain = std::make_shared<ClassDomain>();
    struct Case {
        std::string url;  // empty: loadBytes(kZip)
        std::string path;
        std::string bytes;
        bool isFolder;
    };
    // The text in book.MOD has no archive signature, so only its name can mark it as a module,
    // while book.bin is known by its bytes alone. A folder arrives with its path and no bytes, and
    // a load from bytes arrives with no path.
    const Case cases[] = {
        {"book.MOD", (dir / "book.MOD").string(), "module bytes", false},
        {"book.bin", (dir / "book.bin").string(), kZip, false},
        {"unpacked", (dir / "unpacked").string(), "", true},
        {"", "", kZip, false},
    };
    for (const Case& c : cases) {
        log.clear();
        modules.clear();
        contexts.clear();
        if (c.url.empty())
            loader->loadBytes(kZip, LoaderContext{domain});
        else
            loader->load(URLRequest(c.url), LoaderContext{domain});
        finishLoad();
        // Fatal, because the lines below index the first recorded call.
        ASSERT_EQ(modules.size(), 1u) << c.url << ": " << log.errorText;
        EXPECT_EQ(modules[0].path, c.path);
        EXPECT_EQ(modules[0].bytes, c.bytes);
        EXPECT_EQ(modules[0].isFolder, c.isFolder);
        EXPECT_EQ(contexts[0].domain, domain);
        // Counts completions instead of comparing the summary, because from the second case on
        // each load first unloads the previous module.
        EXPECT_EQ(log.count("complete"), 1) << c.url;
        EXPECT_TRUE(std::dynamic_pointer_cast<Sprite>(loader->content())) << c.url;
        EXPECT_EQ(loader->numChildren(), 1);
    }
}

TEST_F(LoaderTest, TheModuleExtensionIsConfigurable) {
    recordModules();
    // The file's text has no archive signature, so the factory is reached only if the new
    // extension is honoured.
    Loader::setModuleExtension(".book");
    writeFile("moby.book", "module bytes");
    loader->load(URLRequest("moby.book"));
    finishLoad();
    EXPECT_EQ(modules.size(), 1u);
    EXPECT_EQ(log.count("complete"), 1);
}

TEST_F(LoaderTest, ModuleFailuresEndInIoError) {
    struct Case {
        const char* name;
        ModuleFactory factory;
        const char* reason;
    };
    // An empty factory, a reported error, an exception and a result with neither root nor error
    // must all end the same way, with a text that tells them apart.
    const Case cases[] = {
        {"no factory", nullptr, "no module factory"},
        {"error", [](const ModuleSource&, const LoaderContext&) { return ModuleResult{nullptr, "bad module.xml"}; },
         "bad module.xml"},
        {"throws",
         [](const ModuleSource&, const LoaderContext&) -> ModuleResult { throw std::runtime_error("parser broke"); },
         "parser broke"},
        {"no root", [](const ModuleSource&, const LoaderContext&) { return ModuleResult{}; }, "no root"},
    };
    for (const Case& c : cases) {
        Loader::setModuleFactory(c.factory);
        log.clear();
        loader->loadBytes(kZip);
        finishLoad();
        EXPECT_EQ(log.summary(), "ioError") << c.name;
        EXPECT_NE(log.errorText.find(c.reason), std::string::npos) << c.name << ": " << log.errorText;
        EXPECT_EQ(loader->numChildren(), 0) << c.name;
    }
}

}  // namespace
}  // namespace rt
