#pragma once

#include <memory>

namespace rt {
class BitmapData;
class ConvolutionFilter;
}  // namespace rt

namespace engine {

// The smoothed snapshot of an opaque page picture shown at its own size under one convolution that
// keeps opaque pixels (the pages' sharpen): the pixels the renderer gives when it draws the page's
// normal layer into the snapshot, made from the picture's pixels alone, so that a worker can make them.
class SharpenedSnapshot {
public:
    // Whether `make` gives what drawing gives: an opaque picture of exactly w x h under such a filter.
    static bool applies(const rt::BitmapData& picture, const rt::ConvolutionFilter& filter, int w, int h);
    // An opaque bitmap of the picture's size, nullptr when memory runs out; touches no display object.
    static std::shared_ptr<rt::BitmapData> make(const rt::BitmapData& picture, const rt::ConvolutionFilter& filter);
};

}  // namespace engine
