/*
 * Sets up a video box in one of three ways. A local file gets a playback object at once, a service
 * video on a desktop gets a player box that is polled until ready, and a service video on a mobile
 * device is left to the host, which is told by an event when the page is shown. Both kinds of
 * player are clipped to the region by the same mask.
 */
#include "engine/content/items/Video.h"

#include "engine/External.h"
#include "engine/Manager.h"
#include "engine/content/items/VideoPlayback.h"
#include "engine/content/items/VideoServicePlayer.h"
#include "engine/content/utils/MediaPath.h"
#include "engine/control/CXAPI.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/animation/Tween.h"

namespace engine {

Video::~Video() { checkTimer_.kill(); }

// Takes a watch link, a bare id or any other link. From a link ending in "/watch?v=abc" only "abc"
// is kept and put between the player base and the query; a bare "abc" gives the same result. Any
// other link is kept whole and gets the query appended.
std::string Video::playerAddress(const std::string& source) {
    static const std::string watch = "/watch?v=";
    std::string address;
    if (const size_t at = source.find(watch); at != std::string::npos) {
        address = kPlayerBase + source.substr(at + watch.size()) + kPlayerQuery;
    } else if (source.find("http://") == std::string::npos && source.find("https://") == std::string::npos &&
               source.find(kServiceDomain) == std::string::npos) {
        address = kPlayerBase + source + kPlayerQuery;  // a bare video id
    } else {
        address = source + kPlayerQuery;
    }
    // The query starts with "&", which is right only after an existing "?". Without one, the first
    // "&" becomes "?", so "abc&showinfo=0" turns into "abc?showinfo=0".
    if (address.find('?') == std::string::npos)
        if (const size_t amp = address.find('&'); amp != std::string::npos) address[amp] = '?';
    return address;
}

void Video::create(pugi::xml_node xml) {
    place(xml);
    source = text(xml, "source");
    type = text(xml, "type");
    // The mask must exist before a player is loaded, because masked() hands it over.
    regionMask_ = std::make_shared<rt::Sprite>();
    regionMask_->graphics().beginFill(0x000000, 0);
    regionMask_->graphics().drawRect(0, 0, regionWidth_, regionHeight_);
    regionMask_->graphics().endFill();
    mc->addChild(regionMask_);
    if (auto preloader = part("preloader")) {
        // Centres the preloader by the size given in the XML: a width of 40 in a region of 400
        // gives x 180.
        preloader->setX((regionWidth_ - number(xml, "preloader/width")) / 2);
        preloader->setY((regionHeight_ - number(xml, "preloader/height")) / 2);
    }
    fadeInLater();
    if (local())
        loadLocal();
    else if (!External::mg->isMobile())
        loadService();
}

void Video::masked(const std::shared_ptr<rt::DisplayObject>& player) {
    addChild(player);
    player->setMask(regionMask_);
}

void Video::loadLocal() {
    const auto path = MediaPath::of("video", source);
    if (!path) return;
    playback = VideoPlayback::make(*path, regionWidth_, regionHeight_);
    masked(playback);
}

void Video::loadService() {
    servicePlayer = VideoServicePlayer::make(playerAddress(source));
    // Starts transparent and is faded in by checkPlayer() once the player is ready.
    servicePlayer->setAlpha(0);
    masked(servicePlayer);
    checkPlayer(0);
}

// The player takes its size once it is on the stage; the checks end with the box.
void Video::checkPlayer(int tries) {
    if (servicePlayer->ready()) {
        rt::Tween::to(servicePlayer, 0.5, {.values = {{"alpha", 1}}});
        servicePlayer->setSize(regionWidth_, regionHeight_);
        return;
    }
    // The first check runs at once with tries at 0, so 20 checks have 19 waits of 300 ms between
    // them, and the box gives up after about 5.7 seconds. The player then keeps its alpha of 0.
    if (tries + 1 >= kMaxChecks) {
        External::mg->log("video " + source + ": the player did not come on screen; it stays hidden");
        return;
    }
    checkTimer_ = zentrik::TimeOut(kCheckMs, whileAlive([tries](Asset& self) {
                                       static_cast<Video&>(self).checkPlayer(tries + 1);
                                   }));
}

// Covers exactly the case for which create() loads nothing. The event carries this box, so the
// listener can read its source and region from it.
void Video::pageShown() {
    if (local() || !External::mg->isMobile()) return;
    auto root = External::mg->root();
    if (root) root->dispatchEvent(zentrik::DynamicEvent(DISPLAY_VIDEO, rt::Value(sharedObject())));
}

void Video::updateSize() {
    auto zoomBtn = part("zoomBtn");
    if (zoomBtn && zoomBtn->visible()) showAtOwnSize(*zoomBtn, External::mg->root().get());
}

void Video::stopInteraction() {
    if (playback) playback->pause();
}

}  // namespace engine
