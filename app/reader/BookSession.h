#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rt {
class Event;
class Loader;
class Stage;
}  // namespace rt

namespace engine {
class CorvadexV2;
}

namespace reader {

// One book in the reader: loads the engine module, puts the engine root on the stage, starts it
// on the book folder in a frame of the whole stage, and turns pages on arrow keys and on clicks
// on either half of the stage (mirrored in a right-to-left book). Escape asks to quit.
class BookSession {
public:
    // `quit` is called on Escape; the engine's log goes to stderr.
    BookSession(std::shared_ptr<rt::Stage> stage, std::string bookFolder, std::string engineFolder,
                std::function<void()> quit);
    ~BookSession();
    BookSession(const BookSession&) = delete;
    BookSession& operator=(const BookSession&) = delete;

    // Starts loading the engine module; the book starts when it has arrived.
    void open();

    // The engine said "READY" at least once.
    bool ready() const { return ready_; }
    // The engine module could not be loaded.
    bool failed() const { return failed_; }
    // The current page's picture has arrived.
    bool pageShown() const;

private:
    void engineLoaded();
    void startEngine();
    void listen();
    // A step to the page on the right or on the left: the next page in a left-to-right book.
    void turn(bool rightward);
    void onKey(rt::Event& event);
    void onClick(rt::Event& event);

    std::shared_ptr<rt::Stage> stage_;
    std::string bookFolder_;
    std::string engineFolder_;
    std::function<void()> quit_;
    std::shared_ptr<rt::Loader> loader_;
    std::shared_ptr<engine::CorvadexV2> root_;
    bool ready_ = false;
    bool failed_ = false;
};

}  // namespace reader
