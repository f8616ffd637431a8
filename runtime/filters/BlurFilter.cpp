/*
 * Hands the same settings to BoxBlur for the margin and for the blur, so the two agree on the
 * reach.
 */
#include "runtime/filters/BlurFilter.h"

#include "runtime/filters/BoxBlur.h"

namespace rt {

Outsets BlurFilter::outsets() const { return BoxBlur::outsets(blurX, blurY, quality); }

void BlurFilter::apply(PixelBuffer& buf) const { BoxBlur::blur(buf, blurX, blurY, quality); }

std::shared_ptr<BitmapFilter> BlurFilter::clone() const { return std::make_shared<BlurFilter>(*this); }

}  // namespace rt
