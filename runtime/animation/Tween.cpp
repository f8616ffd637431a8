/*
 * Runs tweens from creation to end. make() puts a tween on the shared live list and, on first use,
 * hooks updateAll() into the scheduler's frame; update() then captures the present values once,
 * renders eased values and fires the callbacks. kill() is the single way off the list, for
 * completion, a lost target and a takeover alike. Callbacks can change the list, so loops that may
 * lead to a kill walk a copy.
 */
#include "runtime/animation/Tween.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/DisplayObject.h"
#include "runtime/process/ProcessState.h"
#include "runtime/values/Errors.h"
#include "runtime/animation/FilterTweenPlugin.h"
#include "runtime/values/PropertyTarget.h"
#include "runtime/time/Scheduler.h"
#include "runtime/animation/TintTweenPlugin.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/filters/GlowFilter.h"

namespace rt {

namespace {

// The running tweens, held by the process state: a tween holds its target alive.
struct LiveTweens {
    std::vector<std::shared_ptr<Tween>> list;
};

std::vector<std::shared_ptr<Tween>>& liveTweens() { return ProcessState::instance().get<LiveTweens>().list; }

double nonNegative(double v) { return v > 0 ? v : 0; }  // NaN too

// The type check makes the static_casts in capture() and render() valid, since other targets get
// no plug-ins. The glow and blur values are moved out of vars.
std::vector<std::unique_ptr<TweenPlugin>> pluginsFor(const PropertyTarget& target, TweenVars& vars) {
    std::vector<std::unique_ptr<TweenPlugin>> plugins;
    if (!dynamic_cast<const DisplayObject*>(&target)) return plugins;
    if (vars.tint) plugins.push_back(std::make_unique<TintTweenPlugin>(*vars.tint, vars.tintAmount));
    if (vars.glow) plugins.push_back(std::make_unique<FilterTweenPlugin<GlowFilter>>("glow", std::move(*vars.glow)));
    if (vars.blur) plugins.push_back(std::make_unique<FilterTweenPlugin<BlurFilter>>("blur", std::move(*vars.blur)));
    return plugins;
}

}  // namespace

// The order of the class members matters: startAt_ reads the delay before vars is moved, and
// plugins_ needs vars_ in place. Both ends of a track begin as the given value; capture() later
// overwrites one.
Tween::Tween(const std::shared_ptr<PropertyTarget>& target, double seconds, TweenVars vars, bool reversed)
    : target_(target),
      key_(target.get()),
      durationMs_(nonNegative(seconds) * 1000),
      startAt_(Scheduler::instance().now() + nonNegative(vars.delay) * 1000),
      reversed_(reversed),
      vars_(std::move(vars)),
      plugins_(pluginsFor(*target, vars_)) {
    for (const auto& [name, value] : vars_.values) tracks_.push_back({name, value, value});
}

std::shared_ptr<Tween> Tween::to(std::shared_ptr<PropertyTarget> target, double seconds, TweenVars vars) {
    return make(std::move(target), seconds, std::move(vars), false);
}

std::shared_ptr<Tween> Tween::from(std::shared_ptr<PropertyTarget> target, double seconds, TweenVars vars) {
    return make(std::move(target), seconds, std::move(vars), true);
}

std::shared_ptr<Tween> Tween::make(std::shared_ptr<PropertyTarget> target, double seconds, TweenVars vars,
                                   bool reversed) {
    if (!target) throw ArgumentError("a tween needs a target");
    static const bool hooked = [] {
        Scheduler::instance().addFrameHook(FramePhase::Tweens, updateAll, [] { return !liveTweens().empty(); });
        return true;
    }();
    (void)hooked;

    std::shared_ptr<Tween> tween(new Tween(target, seconds, std::move(vars), reversed));
    // Has to precede the push_back below, or the new tween would be killed along with the old
    // ones.
    if (tween->vars_.overwrite == TweenOverwrite::All) killTweensOf(target.get());
    // A from tween shows its start values at once, even with a delay, so the present values must
    // be read before render() overwrites them.
    if (reversed) {
        tween->capture(*target);
        tween->render(*target, 0);
    }
    liveTweens().push_back(tween);
    return tween;
}

// The snapshot also keeps a tween alive while its own callback kills it. Tweens killed earlier in
// the pass are skipped through active_, and those made during it wait for the next call.
void Tween::updateAll() {
    double now = Scheduler::instance().now();
    const auto snapshot = liveTweens();  // callbacks may kill or make tweens
    for (const auto& tween : snapshot)
        if (tween->active_) tween->update(now);
}

void Tween::update(double now) {
    std::shared_ptr<PropertyTarget> target = target_.lock();
    if (!target) return kill();
    if (!started_) {
        if (now < startAt_) return;
        started_ = true;
        if (!reversed_) capture(*target);
        // Comes after capture(), so that properties the target lacks aren't taken from other
        // tweens.
        if (vars_.overwrite == TweenOverwrite::Auto) takeOverFromOthers();
        call(vars_.onStart, "tween onStart");
        if (!active_) return;
    }
    // Time counts from startAt_, not from the first frame after it: a start of 1000, a length of
    // 500 and a now of 1100 give 0.2.
    double progress = durationMs_ > 0 ? (now - startAt_) / durationMs_ : 1;
    render(*target, vars_.ease(progress));  // the ease gives exactly 1 at the end: exact end values
    call(vars_.onUpdate, "tween onUpdate");
    if (progress >= 1 && active_) {
        // Killing first means onComplete already finds this tween gone from the live list.
        kill();
        call(vars_.onComplete, "tween onComplete");
    }
}

// Fills the end that the caller didn't give: with x at 10 and 50 given, to() runs from 10 to 50
// and from() from 50 to 10.
void Tween::capture(PropertyTarget& target) {
    // A property the target lacks is dropped rather than animated from nothing.
    std::erase_if(tracks_, [&](Track& t) {
        std::optional<double> present = target.numberProperty(t.name);
        if (present) (reversed_ ? t.end : t.start) = *present;
        return !present;
    });
    if (plugins_.empty()) return;
    const auto& display = static_cast<const DisplayObject&>(target);  // plug-ins exist only for these
    for (const auto& plugin : plugins_) plugin->capture(display, reversed_);
}

void Tween::render(PropertyTarget& target, double e) {
    for (const Track& t : tracks_) target.setNumberProperty(t.name, std::lerp(t.start, t.end, e));
    if (plugins_.empty()) return;
    auto& display = static_cast<DisplayObject&>(target);
    for (const auto& plugin : plugins_) plugin->apply(display, e);
}

void Tween::takeOverFromOthers() {
    std::vector<std::string> names;
    for (const Track& t : tracks_) names.push_back(t.name);
    for (const auto& plugin : plugins_) names.emplace_back(plugin->key());
    // Tweens still waiting out their delay keep their properties.
    for (const auto& other : tweensOf(key_))
        if (other.get() != this && other->started_) other->release(names);
}

void Tween::release(const std::vector<std::string>& names) {
    auto taken = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    size_t lost = std::erase_if(tracks_, [&](const Track& t) { return taken(t.name); }) +
                  std::erase_if(plugins_, [&](const auto& p) { return taken(p->key()); });
    // The test on lost spares a tween that had nothing to animate in the first place; it runs on
    // for its callbacks.
    if (lost > 0 && tracks_.empty() && plugins_.empty()) kill();
}

void Tween::call(const std::function<void()>& fn, const char* what) {
    if (fn) Scheduler::instance().runGuarded(what, fn);
}

void Tween::kill() {
    if (!active_) return;
    active_ = false;
    std::erase_if(liveTweens(), [&](const std::shared_ptr<Tween>& t) { return t.get() == this; });
}

// Comparing addresses isn't enough, as a new object may reuse that of a dead one; targets() also
// checks that the weak pointer hasn't expired.
std::vector<std::shared_ptr<Tween>> Tween::tweensOf(const PropertyTarget* target) {
    std::vector<std::shared_ptr<Tween>> found;
    for (const auto& tween : liveTweens())
        if (tween->targets(target)) found.push_back(tween);
    return found;
}

bool Tween::isTweening(const PropertyTarget* target) {
    const auto& tweens = liveTweens();
    return std::any_of(tweens.begin(), tweens.end(), [&](const auto& t) { return t->targets(target); });
}

void Tween::killTweensOf(const PropertyTarget* target) {
    for (const auto& tween : tweensOf(target)) tween->kill();
}

void Tween::killAll() {
    const auto all = liveTweens();
    for (const auto& tween : all) tween->kill();
}

}  // namespace rt
