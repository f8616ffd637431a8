#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/display/Sprite.h"
#include "runtime/display/Timeline.h"

namespace rt {

// A sprite with numbered and labelled frames, built from a Timeline.
//
// Entering a frame removes the timeline children whose span it leaves, adds those whose span it
// enters (made by their factories, in depth order), keeps the rest as they are, applies the
// keyframes that begin, and then runs the frame's script. Gotos enter their frame synchronously;
// a goto made inside a frame script enters its frame at once but runs that frame's script after
// the current script returns, and each frame's script runs at most once per such chain, so
// scripts that jump back and forth end.
//
// A playing clip advances one frame per stage frame (the scheduler's Timeline phase) and loops
// from the last frame to the first, on stage or not, for as long as someone holds it. Stopped
// clips are not visited. Clips with more than one frame start playing. Frame 1 is entered when
// the clip starts, before any script can be added: its script runs at the clip's first frame.
//
// Make clips with create(): frame 1's children need the clip to be held by a shared_ptr. A clip
// made otherwise enters frame 1 at its first goto, play or stop.
class MovieClip : public Sprite {
public:
    using FrameScript = std::function<void()>;

    template <class Clip = MovieClip, class... Args>
    static std::shared_ptr<Clip> create(Args&&... args) {
        auto clip = std::make_shared<Clip>(std::forward<Args>(args)...);
        clip->start();
        return clip;
    }

    // One frame and no timeline.
    MovieClip() : MovieClip(Timeline{}) {}
    explicit MovieClip(Timeline timeline);
    ~MovieClip() override;

    int totalFrames() const { return totalFrames_; }
    int currentFrame() const { return currentFrame_; }
    // The latest label at or before the current frame.
    std::string currentLabel() const { return timeline_.labelAt(currentFrame_, true); }
    // The label of exactly the current frame (empty when it has none).
    std::string currentFrameLabel() const { return timeline_.labelAt(currentFrame_, false); }
    const std::vector<FrameLabel>& currentLabels() const { return timeline_.labels; }
    bool isPlaying() const { return playing_; }

    void play();
    void stop();
    // Frame numbers outside [1, totalFrames] are clamped; an unknown label throws ArgumentError.
    void gotoAndStop(int frame) { jump(frame, false); }
    void gotoAndStop(std::string_view label) { jump(frameOf(label), false); }
    void gotoAndPlay(int frame) { jump(frame, true); }
    void gotoAndPlay(std::string_view label) { jump(frameOf(label), true); }
    // One frame on or back, then stopped; at the last (first) frame the clip stays there.
    void nextFrame() { jump(currentFrame_ + 1, false); }
    void prevFrame() { jump(currentFrame_ - 1, false); }

    // The frame's one script (it replaces an earlier one; an empty function removes it).
    void addFrameScript(int frame, FrameScript script);

    // Enters frame 1 when that has not happened yet.
    void start();

private:
    struct Placed {
        std::shared_ptr<DisplayObject> object;
        int keyframe = -1;  // index of the keyframe applied last
    };
    friend struct PlayingClips;

    int frameOf(std::string_view label) const;
    // Visited each frame while playing, or while the current frame's script waits for its first run.
    void updateRegistration();
    void jump(int frame, bool playAfter);
    void advance();
    void enterFrame(int frame);
    void placeChildren();
    void insertByDepth(const std::shared_ptr<DisplayObject>& object, int depth);
    void applyKeyframe(const TimelineChild& entry, Placed& placed) const;
    void runScripts();

    Timeline timeline_;
    int totalFrames_;
    std::vector<size_t> byDepth_;     // indices into timeline_.children, back to front
    std::map<size_t, Placed> placed_;  // timeline children present, by index
    std::map<int, FrameScript> scripts_;
    int currentFrame_ = 1;
    bool started_ = false;
    bool playing_ = false;
    bool scriptPending_ = false;   // the current frame's script has yet to run
    bool runningScripts_ = false;
};

}  // namespace rt
