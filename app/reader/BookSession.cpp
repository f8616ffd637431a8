/*
 * Runs one book from loading the engine to turning its pages. open() starts the load, and its
 * completion event leads to engineLoaded(), which takes the engine root from the loader, starts it
 * and then attaches the stage's input listeners. Input reaches the engine through turn(), which
 * does nothing until the READY event has set ready_. A load error or a root of the wrong type sets
 * failed_ instead, and the engine is not started.
 */
#include "app/reader/BookSession.h"

#include <cstdio>

#include "engine/CXAPI.h"
#include "engine/CorvadexV2.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/events/Event.h"
#include "runtime/input/Keyboard.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/Loader.h"
#include "runtime/loading/URLRequest.h"

namespace reader {

BookSession::BookSession(std::shared_ptr<rt::Stage> stage, std::string bookFolder, std::string engineFolder,
                         std::function<void()> quit)
    : stage_(std::move(stage)),
      bookFolder_(std::move(bookFolder)),
      engineFolder_(std::move(engineFolder)),
      quit_(std::move(quit)) {}

BookSession::~BookSession() = default;

void BookSession::open() {
    loader_ = std::make_shared<rt::Loader>();
    // The listeners are attached before load() is called, so neither outcome can be missed.
    const auto& info = loader_->contentLoaderInfo();
    info->addEventListener(rt::Event::COMPLETE, [this](rt::Event&) { engineLoaded(); });
    info->addEventListener(rt::IOErrorEvent::IO_ERROR, [this](rt::Event& e) {
        std::fprintf(stderr, "reader: the engine module did not load: %s\n",
                     static_cast<rt::IOErrorEvent&>(e).text().c_str());
        failed_ = true;
    });
    // The folder and file name are simply joined, so engineFolder_ must end with a separator:
    // "engine/" gives "engine/Corvadex.mod".
    loader_->load(rt::URLRequest(engineFolder_ + "Corvadex.mod"));
}

bool BookSession::pageShown() const {
    // The order of the tests matters: root_ is null until the module has loaded, and the page is
    // asked for only after READY.
    return root_ && ready_ && root_->getPageContent(root_->currentPage()) != nullptr;
}

void BookSession::engineLoaded() {
    root_ = std::dynamic_pointer_cast<engine::CorvadexV2>(loader_->content());
    if (!root_) {
        std::fputs("reader: the engine module's root is not the engine\n", stderr);
        failed_ = true;
        return;
    }
    // Attached before startEngine(), so a READY sent while the engine is starting is still
    // noticed.
    root_->addEventListener(engine::CXAPI::READY, [this](rt::Event&) { ready_ = true; });
    root_->addEventListener(engine::CXAPI::REACHED_TARGET, [](rt::Event& e) {
        if (auto* arrived = dynamic_cast<zentrik::DynamicEvent*>(&e))
            std::fprintf(stderr, "reader: page %s\n", arrived->param.toString().c_str());
    });
    // By this point root_ is known to be set, which the stage listeners added by listen() rely on.
    startEngine();
    listen();
}

void BookSession::startEngine() {
    // The frame is the whole stage: its size is what the engine reads.
    auto frame = std::make_shared<rt::Sprite>();
    frame->graphics().beginFill(0);
    frame->graphics().drawRect(0, 0, stage_->stageWidth(), stage_->stageHeight());
    frame->graphics().endFill();
    rt::Value options = rt::ValueObject{
        {"frame", rt::Value(std::static_pointer_cast<rt::DisplayObject>(frame))},
        {"mobile", false},
        {"basePath", engineFolder_},
        {"dataPath", bookFolder_},
        {"hooksClass", rt::Value::object()},
        {"log", rt::ValueFunction([](const rt::ValueArray& args) {
             // The engine may log without arguments, in which case an empty line is printed after
             // the prefix.
             std::fprintf(stderr, "engine: %s\n", args.empty() ? "" : args[0].toString().c_str());
             return rt::Value();
         })},
    };
    root_->start(options);
    stage_->addChild(root_);
}

void BookSession::listen() {
    stage_->addEventListener(rt::KeyboardEvent::KEY_DOWN, [this](rt::Event& e) { onKey(e); });
    stage_->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event& e) { onClick(e); });
    stage_->addEventListener(rt::Event::RESIZE, [this](rt::Event&) {
        // Size changes before READY are not passed on; the frame has the stage size of the moment
        // when the engine was started.
        if (ready_) root_->updateSize(stage_->stageWidth(), stage_->stageHeight());
    });
}

void BookSession::turn(bool rightward) {
    if (!ready_) return;
    // In a right-to-left book the next page lies to the left.
    if (rightward != root_->rtl())
        root_->nextPage();
    else
        root_->prevPage();
}

void BookSession::onKey(rt::Event& event) {
    // The cast relies on listen() registering this handler for KEY_DOWN only.
    auto& key = static_cast<rt::KeyboardEvent&>(event);
    switch (key.keyCode()) {
        case rt::Keyboard::RIGHT:
            turn(true);
            break;
        case rt::Keyboard::LEFT:
            turn(false);
            break;
        case rt::Keyboard::ESCAPE:
        case rt::Keyboard::BACK:
            // Keeps the platform's own reaction to the key from running as well, so what happens
            // is left to quit_, which may be empty.
            key.preventDefault();
            if (quit_) quit_();
            break;
        default:
            break;
    }
}

void BookSession::onClick(rt::Event& event) {
    const auto& click = static_cast<rt::MouseEvent&>(event);
    // Dividing by 2.0 keeps the half pixel of an odd width: at 1001 the middle is 500.5, so 500
    // turns left and 501 turns right. A click exactly on the middle counts as right.
    turn(click.stageX() >= stage_->stageWidth() / 2.0);
}

}  // namespace reader
