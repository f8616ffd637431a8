#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/values/PropertyTarget.h"
#include "runtime/values/Value.h"

namespace rt {
class ProgressEvent;
class Sound;
class SoundChannel;
class Tween;
}  // namespace rt

namespace zentrik {

// Plays one sound at a time, a library sound or a streamed file, and keeps the channel of the last
// play for stop, resume and jumps. While the sound plays, a 10 ms tick dispatches "playing", writes
// the position into synced properties and ends playback at the end ratio; the tick stops when
// nothing plays and when the player goes.
//
// The length L is the sound's length once its file has been read, NaN before: no play starts from a
// position computed with an unknown length, and synced properties then get their min.
class Audio : public rt::EventDispatcher, public rt::PropertyTarget {
public:
    // DynamicEvent with the current stream's data: a play reached its end, or the end ratio.
    static constexpr const char* SOUND_COMPLETE = "soundComplete";
    // DynamicEvent with the data given to loadVoice: the streamed file is known in full.
    static constexpr const char* LOAD_COMPLETE = "loadCompelte";
    // An IOErrorEvent whose text names the file and the reason: the streamed file cannot be played.
    // Its play ends without "soundComplete".
    static constexpr const char* LOAD_ERROR = "loadError";
    static constexpr const char* PLAYING = "playing";
    // The stream's ProgressEvent, passed on.
    static constexpr const char* PROGRESS = "progress";

    static constexpr double kTickMs = 10;
    static constexpr int kLoopRepeats = 99999;
    static constexpr double kFadeStartVolume = 0.1;
    static constexpr double kFadeSeconds = 0.5;

    // The application's library sounds: a new sound of the class with that full name, or nullptr.
    using SoundClasses = std::function<std::shared_ptr<rt::Sound>(std::string_view name)>;
    static void setSoundClasses(SoundClasses classes);

    // With a sound class name, plays it at once.
    explicit Audio(std::string_view soundName = {}, double position = 0, bool loop = false);
    ~Audio() override;

    // Plays a library sound without payload; an unknown name does nothing.
    void playVoice(std::string_view soundName, double position = 0, bool loop = false);
    // Drops the current stream, streams `soundURL` and plays it at once while it loads.
    void loadVoice(const std::string& soundURL, double position = 0, bool loop = false, rt::Value data = {});

    void stop();
    // Plays on from where the channel stopped.
    void resume();
    // Plays once from ratio x L; the channel stays stopped while L is unknown.
    void jumpTo(double ratio);
    // Playback stops, and "soundComplete" follows, once position / L reaches `ratio`; every play clears it.
    void endAt(double ratio);

    // While the sound plays, object[property] = min + (max - min) x position / L at each tick. Past
    // maxSyncObjects entries the last one is replaced.
    void sync(std::shared_ptr<rt::PropertyTarget> object, std::string property, double min = 0, double max = 1);
    // Empties the list and pauses "playing" and the end ratio until the next sync().
    void stopSync();

    // Hold back (and drop) or let through "soundComplete".
    void disableGoToNext() { goToNext_ = false; }
    void enableGoToNext() { goToNext_ = true; }

    // The channel's volume, 0 to 1; nothing without a channel.
    void setVolume(double volume);
    // Tweens the channel's volume (quadratic ease-out), stopping a volume tween still running.
    void tweenVolume(double volume, double seconds);
    void setVolumeTempVar() { setVolume(tempVar); }

    // Listeners added here are recorded, so that removeListeners() takes them all off.
    rt::ListenerId addListener(std::string type, Listener listener, bool useCapture = false, int priority = 0);
    void removeListeners();

    // The sound's file is still being read.
    bool isBuffering() const;
    // The file's size once it has been read, 0 before.
    uint64_t getBytesLoaded() const;
    uint64_t getBytesTotal() const { return getBytesLoaded(); }
    double audioLength() const;
    // Whether the 10 ms tick is armed: from a play until nothing plays.
    bool ticking() const { return tick_.pending(); }
    // The channel's position in ms; L before the first play.
    double audioPosition() const;

    // PropertyTarget for tweens: "volume" (the channel's) and "tempVar".
    std::optional<double> numberProperty(std::string_view name) const override;
    bool setNumberProperty(std::string_view name, double value) override;

    int maxSyncObjects = 999;
    // Fades the volume in from kFadeStartVolume when a stream's first progress arrives.
    bool startFade = false;
    double tempVar = 0;

private:
    struct SyncEntry {
        std::weak_ptr<rt::PropertyTarget> object;
        std::string property;
        double min;
        double max;
    };

    void setSound(std::shared_ptr<rt::Sound> sound);
    // Stops the current channel and plays the sound from `position`; true when a channel came.
    bool play(double position, int loops);
    void startTick();
    void tick();
    void writeSyncs(double ratio);
    void reportCompletion();
    void streamLoaded();
    void streamFailed(const std::string& reason);
    void channelEnded();
    void progressed(rt::ProgressEvent& event);
    rt::Value currentData() const;
    // Tweens hold their target weakly: this one expires with the player.
    std::shared_ptr<rt::PropertyTarget> tweenTarget() { return {alive_, this}; }

    std::shared_ptr<rt::Sound> sound_;
    std::shared_ptr<rt::SoundChannel> channel_;
    bool streamed_ = false;  // the sound is a file of loadVoice, checked as it streams
    bool loadFailed_ = false;
    // A play that ended before its stream was checked: reported once the file proves good.
    bool completionHeld_ = false;
    bool firstProgress_ = false;
    double endRatio_ = NAN;
    bool goToNext_ = true;
    bool syncPaused_ = false;
    std::vector<SyncEntry> syncs_;
    std::vector<rt::ListenerId> recorded_;
    TimeOut tick_;
    std::shared_ptr<rt::Tween> volumeTween_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zentrik
