/*
 * Plays a timeline: it keeps a current frame, places the children whose span covers that frame and
 * runs the frame's script. Clips with something to do sit in a shared list, and the Timeline phase
 * calls advance on each. Entering a frame places children first and then runs scripts, so a script
 * finds its frame's children in place. play, stop and jump call start first, and each change to
 * playing or script state ends in updateRegistration, which decides whether the clip stays listed.
 */
#include "runtime/display/MovieClip.h"

#include <algorithm>
#include <numeric>

#include "runtime/process/ProcessState.h"
#include "runtime/values/Errors.h"
#include "runtime/time/Scheduler.h"

namespace rt {

// The clips that the Timeline phase visits, in the order they started. Raw pointers: a clip
// leaves the list in its destructor, and a visit holds it alive. A registry of the process state, so
// it outlives every owner of clips.
struct PlayingClips {
    static PlayingClips& instance() { return ProcessState::instance().get<PlayingClips>(ProcessState::Role::Registry); }

    PlayingClips()
        : hook(Scheduler::instance().addFrameHook(FramePhase::Timeline, [this] { visitAll(); },
                                                  [this] { return !clips.empty(); })) {}
    // The hook's callbacks capture `this`, so it must go before the list does.
    ~PlayingClips() { Scheduler::instance().removeFrameHook(hook); }
    PlayingClips(const PlayingClips&) = delete;
    PlayingClips& operator=(const PlayingClips&) = delete;

    bool has(const MovieClip* clip) const { return std::find(clips.begin(), clips.end(), clip) != clips.end(); }
    void add(MovieClip* clip) {
        if (!has(clip)) clips.push_back(clip);
    }
    void remove(MovieClip* clip) { std::erase(clips, clip); }

    void visitAll() {
        // Clips started during the visit wait for the next frame; ones that leave are skipped.
        auto snapshot = clips;
        for (MovieClip* clip : snapshot) {
            // The snapshot may hold pointers to clips destroyed earlier in this visit; `has`
            // compares addresses only, so it must come before any use of `clip`.
            if (!has(clip)) continue;
            auto keep = clip->sharedDispatcher();
            if (keep) clip->advance();
        }
    }

    HookId hook;
    std::vector<MovieClip*> clips;
};

MovieClip::MovieClip(Timeline timeline)
    : timeline_(std::move(timeline)), totalFrames_(std::max(1, timeline_.totalFrames)) {
    // Sorts indices, not the children, because `placed_` is keyed by timeline index. Depths 3, 1,
    // 3 give the order 1, 0, 2, with ties kept in timeline order.
    byDepth_.resize(timeline_.children.size());
    std::iota(byDepth_.begin(), byDepth_.end(), size_t{0});
    std::stable_sort(byDepth_.begin(), byDepth_.end(), [this](size_t a, size_t b) {
        return timeline_.children[a].depth < timeline_.children[b].depth;
    });
}

MovieClip::~MovieClip() {
    if (auto* playing = ProcessState::instance().find<PlayingClips>()) playing->remove(this);
}

void MovieClip::start() {
    if (started_) return;
    // Set before children are placed, so a handler that calls back into play or stop does not
    // start the clip again.
    started_ = true;
    currentFrame_ = 1;
    placeChildren();
    // Frame 1's script only waits here; the next advance, or a jump to frame 1, runs it.
    scriptPending_ = true;
    playing_ = totalFrames_ > 1;
    updateRegistration();
}

int MovieClip::frameOf(std::string_view label) const {
    int frame = timeline_.frameOfLabel(label);
    if (frame == 0) throw ArgumentError("MovieClip: frame label \"" + std::string(label) + "\" not found");
    return frame;
}

void MovieClip::updateRegistration() {
    // A stopped clip stays listed while its current frame still has a script to run.
    bool scriptWaits = scriptPending_ && scripts_.contains(currentFrame_);
    if (started_ && (playing_ || scriptWaits))
        PlayingClips::instance().add(this);
    else
        PlayingClips::instance().remove(this);
}

void MovieClip::play() {
    start();
    playing_ = true;
    updateRegistration();
}

void MovieClip::stop() {
    start();
    playing_ = false;
    updateRegistration();
}

void MovieClip::addFrameScript(int frame, FrameScript script) {
    if (script)
        scripts_[frame] = std::move(script);
    else
        scripts_.erase(frame);
    updateRegistration();
}

void MovieClip::jump(int frame, bool playAfter) {
    start();
    // Out-of-range frames go to the nearest end: with 10 frames, 0 becomes 1 and 99 becomes 10.
    frame = std::clamp(frame, 1, totalFrames_);
    playing_ = playAfter;  // before the script, so that a stop() in it wins
    if (frame != currentFrame_)
        enterFrame(frame);
    else if (!runningScripts_)
        runScripts();  // the frame's first script run, if it still waits
    updateRegistration();
}

void MovieClip::advance() {
    int before = currentFrame_;
    if (scriptPending_ && !runningScripts_) runScripts();
    // A script that moved the playhead has chosen this frame's frame.
    if (playing_ && currentFrame_ == before) {
        // Wraps after the last frame: of 10 frames, 9 leads to 10 and 10 to 1. A single-frame clip
        // gets its own frame back and does not re-enter it.
        int next = currentFrame_ % totalFrames_ + 1;
        if (next != currentFrame_) enterFrame(next);
    }
    updateRegistration();
}

void MovieClip::enterFrame(int frame) {
    currentFrame_ = frame;
    placeChildren();
    scriptPending_ = true;
    if (!runningScripts_) runScripts();  // else the running chain picks it up
}

void MovieClip::runScripts() {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        // Resets the flag even when a script throws; otherwise later frames would run no scripts.
        ~Running() { flag = false; }
    } running(runningScripts_);
    std::vector<bool> ran(static_cast<size_t>(totalFrames_) + 1, false);
    while (scriptPending_) {
        scriptPending_ = false;
        auto frame = static_cast<size_t>(currentFrame_);
        // Each frame's script runs at most once per chain, so scripts on frames 1 and 2 that jump
        // to each other end after one run each.
        if (ran[frame]) break;
        ran[frame] = true;
        auto it = scripts_.find(currentFrame_);
        if (it == scripts_.end()) continue;
        FrameScript script = it->second;  // the script may replace itself
        script();
    }
}

void MovieClip::placeChildren() {
    auto covers = [this](const TimelineChild& c) { return c.firstFrame <= currentFrame_ && currentFrame_ <= c.lastFrame; };
    for (size_t i : byDepth_) {
        auto it = placed_.find(i);
        if (it == placed_.end() || covers(timeline_.children[i])) continue;
        std::shared_ptr<DisplayObject> leaving = std::move(it->second.object);
        placed_.erase(it);
        // A child that has since been moved to another parent is left there.
        if (leaving && leaving->parent().get() == this) removeChild(leaving);
    }
    for (size_t i : byDepth_) {
        const TimelineChild& entry = timeline_.children[i];
        if (!covers(entry)) continue;
        // The entry is made even when no object results, so the factory is called once per stay. A
        // child spanning frames 3 to 5 keeps the same object until the playhead leaves that span.
        auto [it, entering] = placed_.try_emplace(i);
        Placed& placed = it->second;
        if (entering && entry.factory) {
            placed.object = entry.factory();
            if (placed.object && !entry.name.empty()) placed.object->setName(entry.name);
        }
        std::shared_ptr<DisplayObject> object = placed.object;
        if (!object) continue;
        applyKeyframe(entry, placed);
        // Handlers of "added" may edit the timeline children, so `placed` is not touched after this.
        if (entering) insertByDepth(object, entry.depth);
    }
}

void MovieClip::insertByDepth(const std::shared_ptr<DisplayObject>& object, int depth) {
    for (size_t i : byDepth_) {
        // Finds the nearest deeper sibling still in this clip and takes its index. With only
        // depths 1 and 5 present, depth 3 goes in at index 1, pushing 5 up.
        if (timeline_.children[i].depth <= depth) continue;
        auto it = placed_.find(i);
        if (it == placed_.end() || !it->second.object || it->second.object->parent().get() != this) continue;
        addChildAt(object, getChildIndex(*it->second.object));
        return;
    }
    addChild(object);
}

void MovieClip::applyKeyframe(const TimelineChild& entry, Placed& placed) const {
    int latest = -1;
    // The last match in list order wins, so keyframes are expected in ascending frame order: with
    // 1, 5 and 10, frame 7 picks index 1.
    for (size_t k = 0; k < entry.keyframes.size(); ++k)
        if (entry.keyframes[k].frame <= currentFrame_) latest = static_cast<int>(k);
    // Within one keyframe nothing is reapplied, so changes a script made to the object last until
    // another keyframe takes over.
    if (latest == placed.keyframe) return;
    placed.keyframe = latest;
    if (latest < 0) return;
    const TimelineKeyframe& key = entry.keyframes[static_cast<size_t>(latest)];
    if (key.matrix) placed.object->setMatrix(*key.matrix);
    if (key.alpha) placed.object->setAlpha(*key.alpha);
}

}  // namespace rt
