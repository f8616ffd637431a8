/*
 * Checks a queue that runs its loads one at a time: the head is the running load, and the one
 * behind it normally starts 5 ms after the head completes or fails. Most tests push scripted
 * loaders, end them by hand and step the shared scheduler clock to exact times, so expected starts
 * are plain sums such as 10 + 5 = 15. They cover clearing, closing, refused starts and the stall
 * time-out. The file-based fixture runs real loaders instead, whose results arrive from worker
 * threads, so it pumps the scheduler against wall time.
 */
#include "library/Zentrik/Utils/SequentialLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/display/BitmapData.h"
#include "runtime/events/Event.h"
#include "runtime/time/Scheduler.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/LoadEvent.h"
#include "runtime/loading/ProgressEvent.h"
#include "tests/runtime/loading/LocalHttpServer.h"
#include "tests/runtime/loading/TestPictures.h"

namespace {

using zentrik::DynamicLoader;
using zentrik::SequentialLoader;

rt::Scheduler& clock() { return rt::Scheduler::instance(); }

// A loader whose load never fetches: the test ends it, and it can refuse to start or to close.
class ScriptedLoader : public DynamicLoader {
public:
    void startLoad(const rt::URLRequest& request, rt::LoaderContext context) override {
        // Noted before the refusal can throw, so a start that fails still counts as an attempt.
        starts.push_back(clock().now());
        url = request.url;
        this->context = std::move(context);
        if (refuseStart) throw std::runtime_error("request refused");
    }
    void closeLoad() override {
        // Counted before the throw as well, so closes tells how often closing was tried, not how
        // often it succeeded.
        ++closes;
        if (refuseClose) throw std::runtime_error("cannot close");
    }
    void unloadContent() override { ++unloads; }

    void complete() { contentLoaderInfo()->dispatchEvent(rt::Event(rt::Event::COMPLETE)); }
    void fail() { contentLoaderInfo()->dispatchEvent(rt::IOErrorEvent(rt::IOErrorEvent::IO_ERROR, "not found")); }
    void open(uint64_t total) {
        // Opens the load and follows at once with a zero-byte progress event, so listeners for
        // either kind hear something at the start.
        contentLoaderInfo()->dispatchEvent(rt::Event(rt::LoadEvent::OPEN));
        progress(0, total);
    }
    void progress(uint64_t loaded, uint64_t total) {
        contentLoaderInfo()->dispatchEvent(rt::ProgressEvent(rt::ProgressEvent::PROGRESS, loaded, total));
    }
    bool started() const { return !starts.empty(); }
    // Looks for a listener of either kind without knowing who added it, so the answer speaks for
    // the queue only while the test has attached no Owner or listener of its own.
    bool heardByQueue() const {
        return contentLoaderInfo()->hasEventListener(rt::Event::COMPLETE) ||
               contentLoaderInfo()->hasEventListener(rt::IOErrorEvent::IO_ERROR);
    }

    std::vector<double> starts;
    std::string url;
    rt::LoaderContext context;
    int closes = 0;
    int unloads = 0;
    bool refuseStart = false;
    bool refuseClose = false;
};

// What an owner hears of its own loader, registered after the push as the pages do.
struct Owner {
    // The listeners keep this pointer, so an Owner must stay where it was built and outlive the
    // last event its loader sends.
    explicit Owner(ScriptedLoader& loader) {
        loader.contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [this](rt::Event&) { heard.push_back("complete"); });
        loader.contentLoaderInfo()->on<rt::IOErrorEvent>(rt::IOErrorEvent::IO_ERROR, [this](rt::IOErrorEvent& e) {
            heard.push_back("ioError");
            errorText = e.text();
        });
    }
    std::vector<std::string> heard;
    std::string errorText;
};

class SequentialLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scheduler is one instance shared by the whole process. Resetting it puts time back
        // to 0, which the absolute times in the tests rely on.
        clock().reset();
        queue = std::make_unique<SequentialLoader>(domain, [this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        // The queue goes first, while the clock it schedules on and the log its callback writes to
        // still hold the state of this test.
        queue.reset();
        clock().reset();
    }

    std::shared_ptr<ScriptedLoader> make(int id) {
        auto loader = std::make_shared<ScriptedLoader>();
        // The id field is what shows up as the second column of the lines that clear() logs.
        loader->setField("id", id);
        return loader;
    }
    // The push comes before the return, so the queue's own listeners are in place before a test
    // can add any.
    std::shared_ptr<ScriptedLoader> pushed(int id) {
        auto loader = make(id);
        queue->push(loader, rt::URLRequest("data/N/" + std::to_string(id) + ".png"));
        return loader;
    }
    // Moves to an absolute time, which must not lie before the present one. Asking for the present
    // time advances by 0 and still runs the work that is due, as at(0) does for the refused start.
    static void at(double t) { clock().advance(t - clock().now()); }
    bool logHas(const std::string& text) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    std::shared_ptr<rt::ClassDomain> domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    std::unique_ptr<SequentialLoader> queue;
    std::vector<std::string> log;
};

TEST_F(SequentialLoaderTest, EachLoadStartsFiveMillisecondsAfterThePreviousEnds) {
    auto a = pushed(1);
    EXPECT_EQ(a->starts, std::vector<double>{0}) << "an idle queue starts during the push";
    EXPECT_EQ(a->url, "data/N/1.png");
    auto b = pushed(2);
    auto c = pushed(3);
    EXPECT_FALSE(b->started());

    at(10);
    a->complete();
    // The pairs of checks at 14.9 and 15 pin the gap from both sides: a ended at 10, so b may
    // start neither earlier nor later than 10 + 5.
    at(14.9);
    EXPECT_FALSE(b->started());
    at(15);
    EXPECT_EQ(b->starts, std::vector<double>{15});

    at(20);
    b->fail();
    at(25);
    EXPECT_EQ(c->starts, std::vector<double>{25}) << "a failure frees the queue like a completion";

    at(30);
    c->complete();
    at(34.9);
    // c ended at 30 and nothing waits behind it, yet it stays current until its advance at 35
    // empties the queue.
    EXPECT_EQ(queue->currentLoader(), c);
    at(35);
    EXPECT_EQ(queue->currentLoader(), nullptr);

    at(40);
    // With the queue empty again there is no gap to wait for, so the push itself starts the load
    // at 40.
    auto d = pushed(4);
    EXPECT_EQ(d->starts, std::vector<double>{40});
    // One start per loader: no advance has started an earlier entry again.
    EXPECT_EQ(a->starts.size() + b->starts.size() + c->starts.size(), 3u);
}

TEST_F(SequentialLoaderTest, FinishedHeadStaysQueuedUntilItsAdvance) {
    auto a = pushed(1);
    auto b = pushed(2);
    EXPECT_TRUE(queue->inQueue(a));
    EXPECT_TRUE(queue->inQueue(b));
    // Completion at 0 schedules the advance for 5, and it is that advance, not the completion,
    // that takes a out and makes b current.
    a->complete();
    EXPECT_TRUE(queue->inQueue(a));
    at(4.9);
    EXPECT_TRUE(queue->inQueue(a));
    at(5);
    EXPECT_FALSE(queue->inQueue(a));
    EXPECT_EQ(queue->currentLoader(), b);
    // A loader that was not pushed is simply reported as absent.
    EXPECT_FALSE(queue->inQueue(make(9)));
}

TEST_F(SequentialLoaderTest, OwnerHandlesItsLoadBeforeTheNextStartsAndMayPushMeanwhile) {
    auto a = pushed(1);
    auto b = pushed(2);
    std::shared_ptr<ScriptedLoader> c;
    bool nextStartedWhenOwnerHeard = true;
    // Runs in the middle of a's completion event. The gap before the advance is what lets an owner
    // handle its result, and push more, while b is still unstarted.
    a->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [&](rt::Event&) {
        nextStartedWhenOwnerHeard = b->started();
        c = pushed(3);
    });
    a->complete();
    EXPECT_FALSE(nextStartedWhenOwnerHeard);
    at(5);
    EXPECT_TRUE(b->started());
    EXPECT_FALSE(c->started());
    // b started at 5 and ends in the same instant, so c, pushed during a's completion, follows at
    // 10 behind it.
    b->complete();
    at(10);
    EXPECT_EQ(c->starts, std::vector<double>{10});
}

TEST_F(SequentialLoaderTest, PushAfterTheOnlyLoadEndedWaitsBehindTheFinishedHead) {
    auto a = pushed(1);
    a->complete();
    at(2);
    // At 2 the finished head still occupies the queue, so the push does not find it idle. b takes
    // over at a's advance, 0 + 5 = 5, rather than at 2 or at 2 + 5.
    auto b = pushed(2);
    EXPECT_FALSE(b->started());
    at(5);
    EXPECT_EQ(b->starts, std::vector<double>{5});
}

TEST_F(SequentialLoaderTest, ClearCancelsWaitingLoadsAndLogsEachVisit) {
    auto a = pushed(1);
    auto b = pushed(2);
    auto c = pushed(3);
    queue->clear();
    // The first column is the position at the time of the visit and the second is the id. Position
    // 1 appears twice because dropping b moves c from 2 down to 1, where the sweep looks again.
    // The head is logged but kept.
    EXPECT_EQ(log, (std::vector<std::string>{"0  1  object  [object ScriptedLoader]", "1  2  object  [object ScriptedLoader]",
                                             "1  3  object  [object ScriptedLoader]"}));
    EXPECT_TRUE(queue->inQueue(a));
    EXPECT_EQ(a->closes, 0);
    for (const auto& dropped : {b, c}) {
        EXPECT_FALSE(queue->inQueue(dropped));
        // A dropped loader is closed and then unloaded, once each, although its load had not
        // begun.
        EXPECT_EQ(dropped->closes, 1);
        EXPECT_EQ(dropped->unloads, 1);
    }
    a->complete();
    at(5);
    EXPECT_EQ(queue->currentLoader(), nullptr);
    // Waits well past any gap to show that the cancelled loads are gone for good and not just
    // delayed.
    at(100);
    EXPECT_FALSE(b->started());
    EXPECT_FALSE(c->started());
}

TEST_F(SequentialLoaderTest, ClearKeepsListedLoadersInTheirOrder) {
    auto a = pushed(1);
    auto b = pushed(2);
    auto c = pushed(3);
    auto d = pushed(4);
    // The null entry and the loader that is not queued are passed over without harm to the sweep.
    // a survives as the running head without being listed.
    queue->clear({c, nullptr, make(7)});
    EXPECT_TRUE(queue->inQueue(a));
    EXPECT_TRUE(queue->inQueue(c));
    EXPECT_FALSE(queue->inQueue(b));
    EXPECT_FALSE(queue->inQueue(d));
    // With b and d gone, c is next in line and starts at a's advance.
    a->complete();
    at(5);
    EXPECT_EQ(c->starts, std::vector<double>{5});
    EXPECT_FALSE(b->started());
}

TEST_F(SequentialLoaderTest, ClearOfAnEmptyQueueLogsNothing) {
    queue->clear();
    EXPECT_TRUE(log.empty());
}

TEST_F(SequentialLoaderTest, ClearBetweenACompletionAndItsAdvanceKeepsTheFinishedHead) {
    auto a = pushed(1);
    auto b = pushed(2);
    a->complete();
    // a has ended but its advance is still due at 5. Keeping it as the head leaves that advance
    // its own entry to remove, so the queue ends up empty and b does not start.
    queue->clear();
    EXPECT_TRUE(queue->inQueue(a));
    EXPECT_FALSE(queue->inQueue(b));
    at(5);
    EXPECT_EQ(queue->currentLoader(), nullptr);
    EXPECT_FALSE(b->started());
}

TEST_F(SequentialLoaderTest, LoaderThatCannotCloseIsLoggedAndDroppedAllTheSame) {
    pushed(1);
    auto b = pushed(2);
    auto c = pushed(3);
    // Set after the push, since it matters only once clear() tries to close b.
    b->refuseClose = true;
    queue->clear();
    EXPECT_TRUE(logHas("SequentialLoader when closing loader.. cannot close"));
    EXPECT_EQ(b->unloads, 0) << "a failed close skips the unloading";
    EXPECT_FALSE(queue->inQueue(b));
    EXPECT_FALSE(queue->inQueue(c)) << "the sweep goes on";
    EXPECT_EQ(c->unloads, 1);
}

TEST_F(SequentialLoaderTest, CloseOfAWaitingOrUnknownLoaderStartsNothing) {
    auto a = pushed(1);
    auto b = pushed(2);
    auto c = pushed(3);
    // b was only waiting, so its removal must not schedule an advance: a is still running, and an
    // advance here would start c beside it.
    queue->close(b);
    EXPECT_EQ(b->closes, 1);
    EXPECT_FALSE(queue->inQueue(b));
    auto stranger = make(9);
    queue->close(stranger);
    // close() leaves a loader alone when it is not in the queue, and does not even call its
    // closeLoad().
    EXPECT_EQ(stranger->closes, 0);
    at(100);
    EXPECT_EQ(queue->currentLoader(), a);
    EXPECT_FALSE(c->started());
    // a ends at 100, so the next start is at 105, and it is c because b was taken out.
    a->complete();
    at(105);
    EXPECT_EQ(c->starts, std::vector<double>{105});
}

TEST_F(SequentialLoaderTest, ClosingTheRunningLoadFailsItAndStartsTheNextOneAdvanceLater) {
    auto a = pushed(1);
    Owner owner(*a);
    auto b = pushed(2);
    auto c = pushed(3);
    at(10);
    // Closing the running load reports a failure to its owner during the call and removes the
    // entry at once, unlike a completion, whose entry stays until the advance. The next start
    // still keeps the gap: 10 + 5 = 15.
    queue->close(a);
    EXPECT_EQ(owner.heard, std::vector<std::string>{"ioError"});
    EXPECT_EQ(a->closes, 1);
    EXPECT_FALSE(queue->inQueue(a));
    at(14.9);
    EXPECT_FALSE(b->started());
    at(15);
    EXPECT_EQ(b->starts, std::vector<double>{15});
    // a had already left when the advance came, so the advance must start b without first removing
    // a head, or b or c would be lost.
    EXPECT_TRUE(queue->inQueue(c)) << "the advance drops nothing more";
    b->complete();
    at(20);
    EXPECT_EQ(c->starts, std::vector<double>{20});
}

TEST_F(SequentialLoaderTest, PushInTheGapAfterACloseIsNeitherDroppedNorStartedTwice) {
    auto a = pushed(1);
    // Leaves an advance pending for time 5 although the queue is now empty.
    queue->close(a);
    at(1);
    auto b = pushed(2);
    EXPECT_EQ(b->starts, std::vector<double>{1}) << "the close emptied the queue";
    // Passes the old advance at 5. It finds b already running, and must neither remove it as if it
    // had finished nor call its startLoad() again.
    at(10);
    EXPECT_EQ(b->starts, std::vector<double>{1});
    EXPECT_TRUE(queue->inQueue(b));
    b->complete();
    at(15);
    EXPECT_EQ(queue->currentLoader(), nullptr);
}

TEST_F(SequentialLoaderTest, PushInTheGapAfterACloseWaitsBehindTheNextLoad) {
    auto a = pushed(1);
    auto b = pushed(2);
    queue->close(a);
    at(2);
    // b is still queued at 2, so c does not find an empty queue and waits. The advance left by the
    // close starts b at 5, and c follows b's end by another 5 ms.
    auto c = pushed(3);
    at(5);
    EXPECT_EQ(b->starts, std::vector<double>{5});
    EXPECT_FALSE(c->started());
    EXPECT_TRUE(queue->inQueue(c));
    b->complete();
    at(10);
    EXPECT_EQ(c->starts, std::vector<double>{10});
}

TEST_F(SequentialLoaderTest, CloseWhoseFailureListenerThrowsAdvancesAfter25Ms) {
    auto a = pushed(1);
    // An owner's exception must not escape from close() or leave the queue stuck. The loader is
    // still closed and removed, but the next start comes 25 ms after the close instead of the
    // usual 5.
    a->contentLoaderInfo()->addEventListener(rt::IOErrorEvent::IO_ERROR,
                                             [](rt::Event&) { throw std::runtime_error("owner broke"); });
    auto b = pushed(2);
    EXPECT_NO_THROW(queue->close(a));
    EXPECT_EQ(a->closes, 1);
    EXPECT_FALSE(queue->inQueue(a));
    at(24.9);
    EXPECT_FALSE(b->started());
    at(25);
    EXPECT_EQ(b->starts, std::vector<double>{25});
}

TEST_F(SequentialLoaderTest, LoadThatThrowsAsItStartsFailsLaterAndFreesTheQueue) {
    auto a = make(1);
    a->refuseStart = true;
    // The exception from startLoad() stays inside push(). It is turned into a failure event
    // delivered later, so an owner that registers after the push can still hear it.
    EXPECT_NO_THROW(queue->push(a, rt::URLRequest("data/N/1.png")));
    Owner owner(*a);
    auto b = pushed(2);
    EXPECT_TRUE(owner.heard.empty()) << "the failure is an event of its own";
    // Advancing by 0 delivers the failure at time 0, and the gap to b is counted from there.
    at(0);
    EXPECT_EQ(owner.heard, std::vector<std::string>{"ioError"});
    EXPECT_NE(owner.errorText.find("request refused"), std::string::npos);
    EXPECT_TRUE(logHas("could not start"));
    at(4.9);
    EXPECT_FALSE(b->started());
    at(5);
    EXPECT_EQ(b->starts, std::vector<double>{5});
}

TEST_F(SequentialLoaderTest, LoadWithoutProgressIsClosedAndFailsAfterItsStallTimeOut) {
    EXPECT_EQ(queue->stallTimeout(), 60000);
    auto a = pushed(1);
    Owner owner(*a);
    auto b = pushed(2);
    // a started at 0 and reports nothing, so the limit falls at exactly 60000. One millisecond
    // earlier it must still be running, with b waiting.
    at(59999);
    EXPECT_TRUE(owner.heard.empty());
    EXPECT_FALSE(b->started());
    at(60000);
    EXPECT_EQ(owner.heard, std::vector<std::string>{"ioError"});
    EXPECT_NE(owner.errorText.find("without progress"), std::string::npos);
    EXPECT_TRUE(logHas("gave up"));
    // The queue closes the stalled loader itself, so that the load does not run on beside the next
    // one, which starts after the usual gap at 60005.
    EXPECT_EQ(a->closes, 1);
    EXPECT_FALSE(queue->inQueue(a));
    at(60005);
    EXPECT_EQ(b->starts, std::vector<double>{60005});
}

TEST_F(SequentialLoaderTest, LoadStillMakingProgressNeverTimesOut) {
    auto a = pushed(1);
    Owner owner(*a);
    auto b = pushed(2);
    a->open(1000);
    // Progress every 50000 ms stays inside the 60000 limit and restarts it. The last chunk comes
    // at 600000, so the load fails at 660000, not 60000 after its start.
    for (double t = 50000; t <= 600000; t += 50000) {  // ten minutes, a chunk every 50 s
        at(t);
        a->progress(uint64_t(t / 1000), 1000);
    }
    EXPECT_TRUE(owner.heard.empty()) << "a slow load that moves is not a stalled one";
    EXPECT_EQ(queue->currentLoader(), a);
    at(600000 + 59999);
    EXPECT_TRUE(owner.heard.empty());
    at(600000 + 60000);
    EXPECT_EQ(owner.heard, std::vector<std::string>{"ioError"}) << "60 s after its last progress";
    at(600000 + 60005);
    EXPECT_TRUE(b->started());
}

TEST_F(SequentialLoaderTest, StallTimeOutIsConfigurableAndEndsWithTheLoad) {
    // Set before the push so that the shorter limit applies from the first load on.
    queue->setStallTimeout(1000);
    auto a = pushed(1);
    Owner ownerA(*a);
    auto b = pushed(2);
    Owner ownerB(*b);
    auto c = pushed(3);
    at(400);
    a->complete();  // b starts at 405 and has until 1405
    // Passes 1000, when a's limit would have run out. a ended at 400, so its timer must be gone
    // and its owner hears the completion alone.
    at(1404);
    EXPECT_EQ(ownerA.heard, std::vector<std::string>{"complete"});
    EXPECT_TRUE(ownerB.heard.empty());
    at(1405);
    EXPECT_EQ(ownerB.heard, std::vector<std::string>{"ioError"});
    at(1410);
    EXPECT_EQ(c->starts, std::vector<double>{1410});

    // A limit of 0 turns the time-out off. c, which started under the old limit, ends at once, and
    // d is the load that starts without one and is still running an hour later.
    queue->setStallTimeout(0);
    c->complete();
    at(1415);
    auto d = pushed(4);
    Owner ownerD(*d);
    at(1415 + 3600000);
    EXPECT_TRUE(ownerD.heard.empty()) << "no time-out";
    EXPECT_EQ(queue->currentLoader(), d);
}

TEST_F(SequentialLoaderTest, ProgressOfAWaitingLoaderDoesNotKeepTheRunningOneAlive) {
    queue->setStallTimeout(1000);
    auto a = pushed(1);
    Owner owner(*a);
    auto b = pushed(2);
    at(900);
    // If this progress counted for the queue as a whole, a would be given until 1900. It must
    // still fail at 1000, because a itself has not moved.
    b->progress(1, 10);
    at(1000);
    EXPECT_EQ(owner.heard, std::vector<std::string>{"ioError"});
}

TEST_F(SequentialLoaderTest, QueueStopsListeningWhenAnEntryLeaves) {
    auto a = pushed(1);
    auto b = pushed(2);
    auto c = pushed(3);
    auto d = pushed(4);
    // No test listener is attached to these loaders, so heardByQueue() speaks for the queue alone
    // here.
    EXPECT_TRUE(a->heardByQueue());
    a->complete();
    at(5);
    EXPECT_FALSE(a->heardByQueue()) << "advanced past";
    queue->close(c);
    EXPECT_FALSE(c->heardByQueue()) << "closed";
    queue->clear();
    EXPECT_FALSE(d->heardByQueue()) << "cleared";
    // b became the head at 5 and survives the clear, so its listeners must stay or its end would
    // go unnoticed.
    EXPECT_TRUE(b->heardByQueue());

    // A late report from a loader that left moves nothing.
    a->complete();
    a->fail();
    at(100);
    EXPECT_EQ(queue->currentLoader(), b);
}

TEST_F(SequentialLoaderTest, WaitingLoaderThatReportsAnEndMovesNothing) {
    auto a = pushed(1);
    auto b = pushed(2);
    auto c = pushed(3);
    // Only the end of the head may advance the queue. b and c report while waiting, keep their
    // places, and b still starts when a's turn is over.
    b->complete();
    c->fail();
    at(100);
    EXPECT_EQ(queue->currentLoader(), a);
    EXPECT_FALSE(b->started());
    a->complete();
    at(105);
    EXPECT_EQ(b->starts, std::vector<double>{105});
}

TEST_F(SequentialLoaderTest, LoadsGoIntoTheQueuesDomain) {
    auto a = pushed(1);
    // The domain comes from the queue: pushed() passes none of its own.
    EXPECT_EQ(a->context.domain, domain);
    // Built without arguments, the queue has no log callback and falls back to the system domain.
    SequentialLoader plain;
    EXPECT_EQ(plain.domain(), rt::ClassDomain::system());
    auto b = make(2);
    plain.push(b, rt::URLRequest("x.png"));
    EXPECT_EQ(b->context.domain, rt::ClassDomain::system());
}

// Real loaders report from worker threads; the main loop is pumped in real time until they end.
class SequentialLoaderFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock().reset();
        // The process id in the name keeps test processes running at the same time out of each
        // other's directory.
        dir = std::filesystem::temp_directory_path() / ("seq-loader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The width of 4 is what the test later reads back to prove that the file was really
        // decoded.
        rt::BitmapData picture(4, 3, true, 0xFF336699);
        ASSERT_TRUE(picture.encodePng((dir / "page.png").string()));
    }
    void TearDown() override {
        clock().reset();
        std::filesystem::remove_all(dir);
    }
    // Runs work handed over by the worker threads until done() holds, or gives up after five
    // seconds so that a lost event fails the test instead of hanging it. It does not advance the
    // clock, so a test must step the queue's 5 ms gap itself.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock().waitForWork(5);
            clock().runPending();
        }
        return true;
    }
    std::filesystem::path dir;
};

TEST_F(SequentialLoaderFileTest, RealLoadsRunOneAfterAnother) {
    SequentialLoader queue;
    auto missing = std::make_shared<DynamicLoader>();
    auto page = std::make_shared<DynamicLoader>();
    std::vector<std::string> ends;
    // No such file is written, so this load fails and shows that a real failure frees the queue
    // too.
    queue.push(missing, rt::URLRequest((dir / "absent.png").string()));
    queue.push(page, rt::URLRequest((dir / "page.png").string()));
    missing->contentLoaderInfo()->addEventListener(rt::IOErrorEvent::IO_ERROR, [&](rt::Event&) { ends.push_back("missing failed"); });
    page->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [&](rt::Event&) { ends.push_back("page loaded"); });
    EXPECT_TRUE(missing->loading());
    EXPECT_FALSE(page->loading());

    ASSERT_TRUE(pumpUntil([&] { return !ends.empty(); }));
    EXPECT_FALSE(page->loading()) << "the next load waits for the advance";
    clock().advance(5);
    // The page may still be loading or may already have reported its end, depending on how fast
    // the worker is. Either proves that it was started.
    EXPECT_TRUE(page->loading() || ends.size() == 2);
    ASSERT_TRUE(pumpUntil([&] { return ends.size() == 2; }));
    EXPECT_EQ(ends, (std::vector<std::string>{"missing failed", "page loaded"}));
    ASSERT_TRUE(page->content());
    EXPECT_EQ(page->content()->width(), 4);
    clock().advance(5);
    EXPECT_EQ(queue.currentLoader(), nullptr);
}

// A large page on a slow link: its chunks come 80 ms apart for well over a second, on a clock that
// runs as the window's does (wall time), and the queue's stall time-out is a second.
TEST_F(SequentialLoaderFileTest, ASlowLinkThatKeepsDeliveringOutlastsTheStallTimeOut) {
    rt::test::LocalHttpServer server;
    rt::test::HttpReply slow{200, rt::test::encodePng(64, 64, [](int x, int y) { return 0xFF000000u | uint32_t(x * y); })};
    // Dividing by 20 gives about twenty chunks, and 20 x 80 ms is some 1600 ms, longer than the
    // 1000 ms limit while each pause stays far below it. The lower bound of 1 keeps the chunk size
    // from becoming 0.
    slow.chunkSize = std::max<size_t>(slow.body.size() / 20, 1);
    slow.chunkDelayMs = 80;
    server.route("/page.png", slow);
    rt::test::HttpReply stalled = slow;
    // The same reply held back before it begins, so this load makes no progress and has to run
    // into the limit.
    stalled.stall = rt::test::HttpReply::Stall::BeforeReply;
    server.route("/stalled.png", stalled);

    SequentialLoader queue;
    queue.setStallTimeout(1000);
    auto page = std::make_shared<DynamicLoader>();
    auto stuck = std::make_shared<DynamicLoader>();
    std::vector<std::string> ends;
    queue.push(page, rt::URLRequest(server.url("/page.png")));
    queue.push(stuck, rt::URLRequest(server.url("/stalled.png")));
    for (const auto& [loader, name] : {std::pair{page, "page"}, {stuck, "stalled"}}) {
        // The name is captured by value because the loop's bindings are gone by the time the event
        // arrives.
        loader->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [&ends, name](rt::Event&) { ends.push_back(std::string(name) + " complete"); });
        loader->contentLoaderInfo()->addEventListener(rt::IOErrorEvent::IO_ERROR, [&ends, name](rt::Event&) { ends.push_back(std::string(name) + " failed"); });
    }
    auto last = std::chrono::steady_clock::now();
    const auto deadline = last + std::chrono::seconds(10);
    while (ends.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        clock().waitForWork(5);
        const auto now = std::chrono::steady_clock::now();
        // Feeds the measured wall time into the scheduler, so that the stall limit and the
        // server's real delays are counted on the same scale.
        clock().advance(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        clock().runPending();
    }
    // The order matters as well: the slow page has to finish before the stalled load gets its turn
    // and fails.
    EXPECT_EQ(ends, (std::vector<std::string>{"page complete", "stalled failed"}));
    ASSERT_TRUE(page->content());
    EXPECT_EQ(page->content()->width(), 64);
}

}  // namespace
