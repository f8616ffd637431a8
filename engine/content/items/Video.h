#pragma once

#include <memory>
#include <string>

#include "engine/content/items/base/Asset.h"
#include "library/Zentrik/Utils/TimeOut.h"

namespace engine {

class VideoPlayback;
class VideoServicePlayer;

// A video box ("VideoBox"): type "flv" plays a local file of data/video/ in the region; any other
// type is a video of the public video service, given by its id or its link. On a mobile device the
// host is asked to show such a video ("DISPLAY_VIDEO") when the page is shown; elsewhere a player
// box opens it in the browser.
class Video : public Asset {
public:
    static constexpr const char* DISPLAY_VIDEO = "DISPLAY_VIDEO";
    // Query keys after the player address.
    static constexpr const char* kPlayerQuery =
        "&showinfo=0&modestbranding=0&autohide=1&version=3&theme=light&color=red";
    // The service's player address (scheme and main host), then "/v/".
    static constexpr const char* kPlayerBase = "https://www.youtube.com/v/";
    static constexpr const char* kServiceDomain = "youtube.com/";
    // The player is checked every 300 ms until it takes its size, at most this often.
    static constexpr double kCheckMs = 300;
    static constexpr int kMaxChecks = 20;

    explicit Video(const ItemContext& context) : Asset(context, "VideoBox") {}
    ~Video() override;

    void create(pugi::xml_node xml) override;
    void updateSize() override;
    // Pauses the video.
    void stopInteraction() override;
    void pageShown() override;

    // The player address of a service video given by its id or its link.
    static std::string playerAddress(const std::string& source);
    // Whether the box plays a local file.
    bool local() const { return type == "flv"; }

    std::string source;
    std::string type;
    std::shared_ptr<VideoPlayback> playback;
    std::shared_ptr<VideoServicePlayer> servicePlayer;

private:
    void loadLocal();
    void loadService();
    void checkPlayer(int tries);
    void masked(const std::shared_ptr<rt::DisplayObject>& player);

    std::shared_ptr<rt::Sprite> regionMask_;
    zentrik::TimeOut checkTimer_;
};

}  // namespace engine
