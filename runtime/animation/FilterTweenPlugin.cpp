/*
 * Moves a blur or glow filter between two captured states. capture() has to run first, as it fills
 * start_ and end_; each apply() then builds a new filter from the pair and puts it into a copy of
 * the object's filter list, which goes back through setFilters(). The field tables and kHasColor
 * let one template serve both filter classes.
 */
#include "runtime/animation/FilterTweenPlugin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "runtime/display/DisplayObject.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/filters/GlowFilter.h"

namespace rt {

namespace {

// The fields a tween moves smoothly; colour moves per channel, quality in whole steps.
template <class F>
struct SmoothFields;

template <>
struct SmoothFields<GlowFilter> {
    static constexpr std::array<std::pair<std::string_view, double GlowFilter::*>, 4> list{{
        {"blurX", &GlowFilter::blurX}, {"blurY", &GlowFilter::blurY},
        {"alpha", &GlowFilter::alpha}, {"strength", &GlowFilter::strength},
    }};
};

template <>
struct SmoothFields<BlurFilter> {
    static constexpr std::array<std::pair<std::string_view, double BlurFilter::*>, 2> list{{
        {"blurX", &BlurFilter::blurX}, {"blurY", &BlurFilter::blurY},
    }};
};

// Also stands for "has alpha and strength": capture() touches those two under this test alone.
template <class F>
constexpr bool kHasColor = requires(F f) { f.color; };

// Names that match no field of F are skipped without an error.
template <class F>
void setFields(F& f, const TweenValues& values) {
    for (const auto& [name, value] : values) {
        for (const auto& [field, member] : SmoothFields<F>::list)
            if (field == name) f.*member = value;
        if (name == "quality") f.quality = static_cast<int>(std::lround(value));
        if constexpr (kHasColor<F>)
            if (name == "color") f.color = static_cast<uint32_t>(value);
    }
}

uint32_t mixColor(uint32_t a, uint32_t b, double e) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        double channel = std::lerp(double((a >> shift) & 0xFF), double((b >> shift) & 0xFF), e);
        // The clamp is for an overshooting e: 0 to 255 at 1.1 gives 281, which would spill into
        // the next channel. 0xFF0000 to 0x0000FF at 0.5 gives 127.5 for red and blue, rounded to
        // 0x800080.
        out |= static_cast<uint32_t>(std::clamp(std::lround(channel), 0L, 255L)) << shift;
    }
    return out;
}

template <class F, class List>
auto findFilter(List& filters) {
    return std::find_if(filters.begin(), filters.end(),
                        [](const std::shared_ptr<BitmapFilter>& f) { return dynamic_cast<const F*>(f.get()); });
}

}  // namespace

template <class F>
void FilterTweenPlugin<F>::capture(const DisplayObject& target, bool reversed) {
    auto found = findFilter<F>(target.filters());
    F present;
    if (found != target.filters().end()) {
        present = static_cast<const F&>(**found);
    } else {
        // The given colour and quality go in before the zeroing, so a new glow has its own colour
        // from the start.
        setFields(present, given_);
        present.blurX = present.blurY = 0;
        if constexpr (kHasColor<F>) present.alpha = present.strength = 0;
    }
    F goal = present;
    // Fields the caller left out are equal in both states and so stand still.
    setFields(goal, given_);
    start_ = present;
    end_ = goal;
    if (reversed) std::swap(start_, end_);
}

template <class F>
void FilterTweenPlugin<F>::apply(DisplayObject& target, double e) {
    auto now = std::make_shared<F>(start_);
    for (const auto& [field, member] : SmoothFields<F>::list) (*now).*member = std::lerp(start_.*member, end_.*member, e);
    now->quality = static_cast<int>(std::lround(std::lerp(start_.quality, end_.quality, e)));
    if constexpr (kHasColor<F>) now->color = mixColor(start_.color, end_.color, e);

    auto filters = target.filters();
    auto found = findFilter<F>(filters);
    // A replaced filter keeps its place in the list; one removed since the last call is added
    // again at the end.
    if (found != filters.end())
        *found = std::move(now);
    else
        filters.push_back(std::move(now));
    target.setFilters(std::move(filters));
}

// The members are defined in this source file, so other files can link to them only through these
// instantiations.
template class FilterTweenPlugin<GlowFilter>;
template class FilterTweenPlugin<BlurFilter>;

}  // namespace rt
