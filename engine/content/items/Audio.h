#pragma once

#include <memory>
#include <string>

#include "engine/content/items/base/Bubble.h"

namespace rt {
class MovieClip;
}

namespace zentrik {
class Audio;
}

namespace engine {

class AudioController;

// An audio box ("AudioBox"): its bubble "play" button streams the box's sound from data/audio/ and
// shows stop and pause buttons above the box and the seek bar beside it. One sound plays at a time
// in the whole book: every box shares one player and one seek bar.
class Audio : public Bubble {
public:
    // What the boxes show as a whole.
    enum class State { None, Playing, Paused, Fading };

    static constexpr double kHoverSeconds = 0.3;
    static constexpr double kButtonsInSeconds = 0.4;
    static constexpr double kButtonsDelaySeconds = 0.3;
    static constexpr double kFadeOutSeconds = 0.5;

    explicit Audio(const ItemContext& context);
    ~Audio() override;

    void create(pugi::xml_node xml) override;
    // Nothing while the box's stop button shows.
    void showBubble() override;
    void updateSize() override;

    void playClicked();
    void pauseClicked();
    void stopClicked();

    // Stops the sound and clears the current box at once.
    static void stopCurrentAudio();
    // At the engine's disposal: the shared player and seek bar go.
    static void releaseShared();
    // The shared player, made on first use.
    static const std::shared_ptr<zentrik::Audio>& player();
    static const std::shared_ptr<AudioController>& seekBar() { return seekBar_; }
    static std::shared_ptr<Audio> current() { return current_.lock(); }
    static State state();

    std::string source;

private:
    void over();
    void out();
    // `bg.over` and `bg.active` fade to 0 and hide.
    void dim();
    void hideControls();
    void takeOutSeekBar();
    static void soundComplete();
    std::shared_ptr<rt::DisplayObject> bgPart(const char* name) const;
    std::shared_ptr<rt::MovieClip> pauseIcon() const;
    std::shared_ptr<Audio> self() { return std::static_pointer_cast<Audio>(sharedObject()); }

    static inline std::shared_ptr<zentrik::Audio> player_;
    static inline std::shared_ptr<AudioController> seekBar_;
    static inline std::weak_ptr<Audio> current_;
    static inline bool fading_ = false;
};

}  // namespace engine
