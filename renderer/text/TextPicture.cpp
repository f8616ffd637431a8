/*
 * Lays a field's text out, draws it enlarged into a bitmap and scales the bitmap back, so the
 * picture keeps the field's place and the layout's size but holds more pixels. One scale serves
 * the pixel size, the drawing matrix and, inverted, the display scale; these must stay in step.
 */
#include "renderer/text/TextPicture.h"

#include <algorithm>
#include <cmath>

#include "engine/content/items/PageInteraction.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/text/TextField.h"

namespace renderer {

std::shared_ptr<rt::Bitmap> TextPicture::of(const rt::TextField& field, bool rtl) {
    auto laidOut = engine::PageInteraction::layOut(field, rtl);
    // At least 1, as the scale divides by both sides and a bitmap needs a pixel.
    const double width = std::max(1.0, std::ceil(laidOut->width()));
    const double height = std::max(1.0, std::ceil(laidOut->height()));
    // A field larger than a bitmap can be is drawn at a lower resolution.
    const double scale = std::min({kResolution, rt::BitmapData::kMaxSide / width, rt::BitmapData::kMaxSide / height,
                                   std::sqrt(double(rt::BitmapData::kMaxPixels) / (width * height))});
    // A box of 300 by 50 at scale 2 gets 600 by 100 pixels, shown at scale 0.5.
    auto pixels = std::make_shared<rt::BitmapData>(int(std::ceil(width * scale)), int(std::ceil(height * scale)),
                                                   true, 0x00000000);
    rt::Matrix m;
    m.scale(scale, scale);
    pixels->draw(*laidOut, m, {}, std::nullopt, true);
    auto picture = std::make_shared<rt::Bitmap>(pixels);
    picture->setSmoothing(true);
    picture->setScaleX(1 / scale);
    picture->setScaleY(1 / scale);
    picture->setX(field.x());
    picture->setY(field.y());
    picture->setField("textWidth", laidOut->textWidth());
    picture->setField("textHeight", laidOut->textHeight());
    return picture;
}

}  // namespace renderer
