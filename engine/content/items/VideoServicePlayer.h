#pragma once

#include <memory>
#include <string>

#include "runtime/display/Sprite.h"

namespace rt {
class TextField;
}

namespace engine {

// In place of the video service's embeddable player, which cannot run here (no network, and it
// would run remote code in the reader): a box that names the video and opens its address in the
// browser on a tap. Dispatches "onReady" once it is on the stage and sized, "onError" (with a log
// line) when the address is no web address.
class VideoServicePlayer : public rt::Sprite {
public:
    static constexpr const char* ON_READY = "onReady";
    static constexpr const char* ON_ERROR = "onError";

    static std::shared_ptr<VideoServicePlayer> make(std::string address);
    explicit VideoServicePlayer(std::string address);

    // Whether the player can take its size: it is on the stage.
    bool ready() const;
    void setSize(double width, double height);
    // Nothing plays here: there is nothing to pause.
    void pauseVideo() {}
    // Opens the address in the browser; false when it was refused.
    bool open();

    const std::string& address() const { return address_; }

private:
    void draw(double width, double height);

    std::string address_;
    std::shared_ptr<rt::TextField> label_;
};

}  // namespace engine
