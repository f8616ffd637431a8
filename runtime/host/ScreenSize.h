#pragma once

#include <optional>
#include <string_view>

namespace rt {

// A screen size in pixels, with the device presets the reader is tried on.
struct ScreenSize {
    static constexpr int kMaxSide = 16384;

    int width = 0;
    int height = 0;

    // "phone" (720x1280), "tablet" (1536x2048), "tablet-small" (768x1024), "desktop" (1024x768) or "WxH";
    // `landscape` turns a portrait size on its side. Nothing for a name or size out of range.
    static std::optional<ScreenSize> parse(std::string_view text, bool landscape = false);

    ScreenSize landscape() const { return width >= height ? *this : ScreenSize{height, width}; }
    // The largest scale, at most 1, at which this size fits inside `area`.
    double fitScale(ScreenSize area) const;

    bool operator==(const ScreenSize&) const = default;
};

}  // namespace rt
