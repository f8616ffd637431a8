/*
 * Tints an object by interpolating between two whole colour transforms. capture() must run before
 * the first apply(), since it fills both ends.
 */
#include "runtime/animation/TintTweenPlugin.h"

#include <cmath>
#include <utility>

#include "runtime/display/DisplayObject.h"

namespace rt {

void TintTweenPlugin::capture(const DisplayObject& target, bool reversed) {
    ColorTransform present = target.colorTransform();
    ColorTransform tinted = present;
    double keep = 1 - amount_;
    // A channel becomes old * (1 - amount) + tint * amount: 0xFF8000 at 0.5 gives multipliers of
    // 0.5 and offsets of 127.5, 64 and 0. Earlier colour multipliers and offsets are replaced, not
    // combined.
    tinted.redMultiplier = tinted.greenMultiplier = tinted.blueMultiplier = keep;
    tinted.redOffset = ((rgb_ >> 16) & 0xFF) * amount_;
    tinted.greenOffset = ((rgb_ >> 8) & 0xFF) * amount_;
    tinted.blueOffset = (rgb_ & 0xFF) * amount_;
    start_ = present;
    end_ = tinted;
    if (reversed) std::swap(start_, end_);
}

void TintTweenPlugin::apply(DisplayObject& target, double e) {
    auto mix = [e](double a, double b) { return std::lerp(a, b, e); };
    ColorTransform ct;
    ct.redMultiplier = mix(start_.redMultiplier, end_.redMultiplier);
    ct.greenMultiplier = mix(start_.greenMultiplier, end_.greenMultiplier);
    ct.blueMultiplier = mix(start_.blueMultiplier, end_.blueMultiplier);
    // Alpha is the same at both ends, so this yields the captured value whatever e is.
    ct.alphaMultiplier = mix(start_.alphaMultiplier, end_.alphaMultiplier);
    ct.redOffset = mix(start_.redOffset, end_.redOffset);
    ct.greenOffset = mix(start_.greenOffset, end_.greenOffset);
    ct.blueOffset = mix(start_.blueOffset, end_.blueOffset);
    ct.alphaOffset = mix(start_.alphaOffset, end_.alphaOffset);
    target.setColorTransform(ct);
}

}  // namespace rt
