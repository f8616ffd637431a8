/*
 * Reads a screen size from a preset name or a WxH text and works out how far a size must shrink to
 * fit an area. Presets are tried first and the landscape turn comes last, so it applies to both
 * forms.
 */
#include "runtime/host/ScreenSize.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace rt {

namespace {

constexpr std::array<std::pair<std::string_view, ScreenSize>, 4> kPresets{{
    {"phone", {720, 1280}},
    {"tablet", {1536, 2048}},
    {"tablet-small", {768, 1024}},
    {"desktop", {1024, 768}},
}};

std::optional<int> side(std::string_view text) {
    int v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text, so "12a" and an empty side fail, as does a value that
    // overflows int.
    if (error != std::errc() || end != text.data() + text.size() || v < 1 || v > ScreenSize::kMaxSide)
        return std::nullopt;
    return v;
}

std::optional<ScreenSize> parseWxH(std::string_view text) {
    // Splits at the first x; in "1x2x3" the second side is "2x3", which side() rejects.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return ScreenSize{*w, *h};
}

}  // namespace

std::optional<ScreenSize> ScreenSize::parse(std::string_view text, bool landscape) {
    auto preset = std::ranges::find(kPresets, text, &std::pair<std::string_view, ScreenSize>::first);
    std::optional<ScreenSize> size = preset != kPresets.end() ? std::optional(preset->second) : parseWxH(text);
    if (size && landscape) size = size->landscape();
    return size;
}

double ScreenSize::fitScale(ScreenSize area) const {
    if (width <= 0 || height <= 0 || area.width <= 0 || area.height <= 0) return 1;
    // 1024x768 into 512x768 gives ratios 0.5 and 1, so the scale is 0.5.
    return std::min({1.0, double(area.width) / width, double(area.height) / height});
}

}  // namespace rt
