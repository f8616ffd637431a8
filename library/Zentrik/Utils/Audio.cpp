/*
 * Plays one sound through one channel and turns its progress into events, property writes and an
 * end. playVoice and loadVoice set the sound and go through play, which replaces channel_ and
 * starts the tick; resume and jumpTo restart the same sound by that path. The tick, the channel's
 * end and a finished load can each lead to reportCompletion. An unknown length is NaN, which
 * spreads to the ratios built on it.
 */
#include "library/Zentrik/Utils/Audio.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "library/Zentrik/Abstract/DynamicSound.h"
#include "runtime/animation/Easing.h"
#include "runtime/events/Event.h"
#include "runtime/animation/Tween.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/ProgressEvent.h"
#include "runtime/media/Sound.h"
#include "runtime/media/SoundChannel.h"

namespace zentrik {

namespace {

Audio::SoundClasses& soundClasses() {
    static Audio::SoundClasses classes;
    return classes;
}

uint64_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : uint64_t(size);
}

}  // namespace

void Audio::setSoundClasses(SoundClasses classes) { soundClasses() = std::move(classes); }

Audio::Audio(std::string_view soundName, double position, bool loop) {
    if (!soundName.empty()) playVoice(soundName, position, loop);
}

Audio::~Audio() {
    // The tick's callback holds this and must not fire once the player is gone.
    tick_.kill();
    rt::Tween::killTweensOf(this);
    if (channel_) channel_->stop();
}

void Audio::playVoice(std::string_view soundName, double position, bool loop) {
    const SoundClasses& classes = soundClasses();
    std::shared_ptr<rt::Sound> sound = classes ? classes(soundName) : nullptr;
    // An unknown name leaves before anything changes, so a sound already playing goes on.
    if (!sound) return;
    setSound(std::move(sound));
    if (play(position, loop ? kLoopRepeats : 0)) endRatio_ = NAN;
}

void Audio::loadVoice(const std::string& soundURL, double position, bool loop, rt::Value data) {
    auto stream = std::make_shared<DynamicSound>();
    stream->setField("data", std::move(data));
    stream->addEventListener(rt::Event::COMPLETE, [this](rt::Event&) { streamLoaded(); });
    stream->on<rt::IOErrorEvent>(rt::IOErrorEvent::IO_ERROR, [this](rt::IOErrorEvent& e) { streamFailed(e.text()); });
    setSound(stream);
    // Set after setSound, which clears the flag, and before load, so that a report made during
    // load finds the state ready.
    streamed_ = true;
    firstProgress_ = true;
    stream->load(soundURL);
    if (play(position, loop ? kLoopRepeats : 0)) endRatio_ = NAN;
}

// The previous sound goes with its listeners: nothing it still reports reaches the player.
void Audio::setSound(std::shared_ptr<rt::Sound> sound) {
    sound_ = std::move(sound);
    streamed_ = false;
    loadFailed_ = false;
    completionHeld_ = false;
}

bool Audio::play(double position, int loops) {
    // The old channel is stopped even if no new one comes; it then stays in channel_.
    if (channel_) channel_->stop();
    std::shared_ptr<rt::SoundChannel> next = sound_ ? sound_->play(position, loops) : nullptr;
    if (!next) return false;
    channel_ = std::move(next);
    // A completion held for the previous play must not be reported for this one.
    completionHeld_ = false;
    channel_->addEventListener(rt::SoundChannel::SOUND_COMPLETE, [this](rt::Event&) { channelEnded(); });
    startTick();
    return true;
}

void Audio::stop() {
    if (!channel_) return;
    channel_->stop();
    tick_.kill();
}

void Audio::resume() {
    // With a length of 12000 and the channel at 3000, the ratio is 0.25 and play starts at 3000
    // again, without loops.
    if (channel_) jumpTo(channel_->position() / audioLength());
}

void Audio::jumpTo(double ratio) {
    if (!channel_) return;
    channel_->stop();
    const double start = ratio * audioLength();
    // An unknown length makes start NaN: the channel is stopped, but nothing new plays. An end
    // ratio set earlier stays in force.
    if (std::isfinite(start)) play(start, 0);
}

void Audio::endAt(double ratio) { endRatio_ = ratio; }

void Audio::sync(std::shared_ptr<rt::PropertyTarget> object, std::string property, double min, double max) {
    SyncEntry entry{std::move(object), std::move(property), min, max};
    // The empty test guards back() when maxSyncObjects is 0 or less. With a limit of 2, a third
    // entry takes the place of the second.
    if (!syncs_.empty() && int(syncs_.size()) >= maxSyncObjects)
        syncs_.back() = std::move(entry);
    else
        syncs_.push_back(std::move(entry));
    syncPaused_ = false;
}

void Audio::stopSync() {
    syncs_.clear();
    syncPaused_ = true;
}

void Audio::setVolume(double volume) {
    if (!channel_) return;
    rt::SoundTransform transform = channel_->soundTransform();
    transform.volume = volume;
    channel_->setSoundTransform(transform);
}

void Audio::tweenVolume(double volume, double seconds) {
    if (volumeTween_) volumeTween_->kill();
    rt::TweenVars vars;
    vars.values = {{"volume", volume}};
    volumeTween_ = rt::Tween::to(tweenTarget(), seconds, std::move(vars));
}

rt::ListenerId Audio::addListener(std::string type, Listener listener, bool useCapture, int priority) {
    const rt::ListenerId id = addEventListener(std::move(type), std::move(listener), useCapture, priority);
    recorded_.push_back(id);
    return id;
}

void Audio::removeListeners() {
    for (rt::ListenerId id : recorded_) removeEventListener(id);
    recorded_.clear();
}

bool Audio::isBuffering() const { return sound_ && !sound_->loaded() && !loadFailed_; }

uint64_t Audio::getBytesLoaded() const { return sound_ && sound_->loaded() ? fileSize(sound_->url()) : 0; }

double Audio::audioLength() const { return sound_ && sound_->length() > 0 ? sound_->length() : NAN; }

double Audio::audioPosition() const { return channel_ ? channel_->position() : audioLength(); }

std::optional<double> Audio::numberProperty(std::string_view name) const {
    if (name == "tempVar") return tempVar;
    if (name == "volume" && channel_) return channel_->soundTransform().volume;
    return std::nullopt;
}

bool Audio::setNumberProperty(std::string_view name, double value) {
    if (name == "tempVar") {
        tempVar = value;
        return true;
    }
    if (name != "volume") return false;
    setVolume(value);
    return true;
}

void Audio::startTick() {
    if (!tick_.pending()) tick_ = TimeOut(kTickMs, [this] { tick(); });
}

void Audio::tick() {
    if (!channel_ || !channel_->playing()) return;  // nothing plays: the tick ends
    // Re-armed before the work, so that the stop() further down can still kill it.
    tick_.ping();
    if (syncPaused_) return;
    const double ratio = channel_->position() / audioLength();
    // False while either side is NaN, that is with no end ratio set or no known length. With
    // endAt(0.5) and length 8000, the first tick at 4000 or later ends the play.
    if (ratio >= endRatio_) {
        // Cleared and stopped before the report, so that a listener can start another sound and
        // set its own end ratio.
        endRatio_ = NAN;
        stop();
        reportCompletion();
        return;
    }
    dispatchEvent(rt::Event(PLAYING));
    writeSyncs(ratio);
}

// An entry with a missing part ends the writing for this tick.
void Audio::writeSyncs(double ratio) {
    for (size_t i = 0; i < syncs_.size(); ++i) {
        const SyncEntry& entry = syncs_[i];
        auto object = entry.object.lock();
        if (!object || entry.property.empty() || std::isnan(entry.min) || std::isnan(entry.max)) return;
        // A range of 10 to 30 at ratio 0.25 writes 15.
        object->setNumberProperty(entry.property,
                                  std::isnan(ratio) ? entry.min : entry.min + (entry.max - entry.min) * ratio);
    }
}

// A stream that is still being checked may yet turn out unreadable: its end waits for the verdict.
void Audio::channelEnded() {
    tick_.kill();
    if (streamed_ && !sound_->loaded()) {
        // After a failed load there is no verdict left to wait for, so nothing is held.
        completionHeld_ = !loadFailed_;
        return;
    }
    reportCompletion();
}

void Audio::reportCompletion() {
    if (goToNext_) dispatchEvent(DynamicEvent(SOUND_COMPLETE, currentData()));
}

// The platform reads a sound file whole before it reports, so its one progress is the whole file.
void Audio::streamLoaded() {
    const uint64_t size = getBytesLoaded();
    rt::ProgressEvent progress(PROGRESS, size, size);
    progressed(progress);
    dispatchEvent(DynamicEvent(LOAD_COMPLETE, currentData()));
    // The flag is tested after the events: a listener that starts a new play clears it, and the
    // old play then goes unreported.
    if (std::exchange(completionHeld_, false)) reportCompletion();
}

// Nothing of the file plays: its channel stops and no completion follows.
void Audio::streamFailed(const std::string& reason) {
    loadFailed_ = true;
    completionHeld_ = false;
    tick_.kill();
    if (channel_) channel_->stop();
    dispatchEvent(rt::IOErrorEvent(LOAD_ERROR, reason));
}

void Audio::progressed(rt::ProgressEvent& event) {
    if (firstProgress_) {
        // Runs once per stream. The fade works on tempVar, and each update copies it to the
        // channel: halfway, the quadratic ease-in gives 0.1 + 0.9 x 0.25 = 0.325.
        firstProgress_ = false;
        tempVar = kFadeStartVolume;
        if (startFade) {
            rt::TweenVars vars;
            vars.values = {{"tempVar", 1}};
            vars.ease = rt::Easing(rt::Easing::Family::Quad, rt::Easing::Mode::In);
            vars.onUpdate = [this] { setVolumeTempVar(); };
            rt::Tween::to(tweenTarget(), kFadeSeconds, std::move(vars));
        }
    }
    dispatchEvent(event);
}

rt::Value Audio::currentData() const {
    // A sound that is no DynamicSound has no data and gives an empty value.
    auto* stream = dynamic_cast<DynamicSound*>(sound_.get());
    return stream ? stream->field("data") : rt::Value();
}

}  // namespace zentrik
