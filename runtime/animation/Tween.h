#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/animation/TweenPlugin.h"
#include "runtime/animation/TweenVars.h"

namespace rt {

class PropertyTarget;

// Animates named numeric properties of a target over time. Tweens run in the Scheduler's Tweens
// frame phase on its clock; the engine keeps them until they end, and holds targets weakly: a
// target that goes away ends its tween silently.
class Tween {
public:
    // From the values present when the tween starts (after its delay) to `vars.values`.
    static std::shared_ptr<Tween> to(std::shared_ptr<PropertyTarget> target, double seconds, TweenVars vars);
    // From `vars.values` (set at once) to the values present now.
    static std::shared_ptr<Tween> from(std::shared_ptr<PropertyTarget> target, double seconds, TweenVars vars);

    // Tweens not yet ended, also those still waiting out their delay.
    static std::vector<std::shared_ptr<Tween>> tweensOf(const PropertyTarget* target);
    static bool isTweening(const PropertyTarget* target);
    static void killTweensOf(const PropertyTarget* target);
    static void killAll();

    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Ends the tween where it is, without onComplete. Safe from any tween's callbacks.
    void kill();
    // Not yet completed or killed.
    bool isActive() const { return active_; }
    double duration() const { return durationMs_ / 1000; }
    std::shared_ptr<PropertyTarget> target() const { return target_.lock(); }

private:
    struct Track {
        std::string name;
        double start = 0, end = 0;
    };

    Tween(const std::shared_ptr<PropertyTarget>& target, double seconds, TweenVars vars, bool reversed);
    static std::shared_ptr<Tween> make(std::shared_ptr<PropertyTarget> target, double seconds, TweenVars vars,
                                       bool reversed);
    static void updateAll();

    bool targets(const PropertyTarget* target) const { return key_ == target && !target_.expired(); }
    void update(double now);
    void capture(PropertyTarget& target);
    void render(PropertyTarget& target, double e);
    void takeOverFromOthers();
    void release(const std::vector<std::string>& names);
    void call(const std::function<void()>& fn, const char* what);

    std::weak_ptr<PropertyTarget> target_;
    const PropertyTarget* key_;
    double durationMs_;
    double startAt_;
    bool reversed_;
    bool started_ = false;
    bool active_ = true;
    TweenVars vars_;
    std::vector<Track> tracks_;
    std::vector<std::unique_ptr<TweenPlugin>> plugins_;
};

}  // namespace rt
