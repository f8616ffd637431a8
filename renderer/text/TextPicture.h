#pragma once

#include <memory>

namespace rt {
class Bitmap;
class TextField;
}  // namespace rt

namespace renderer {

// A text field's text laid out (shaped, bidirectional) and drawn into a transparent bitmap of the
// field's box, placed where the field is. The bitmap carries the fields `textWidth` and
// `textHeight` of the laid-out text.
class TextPicture {
public:
    // Pixels per text pixel: the picture stays sharp on a screen that shows it enlarged.
    static constexpr double kResolution = 2;

    static std::shared_ptr<rt::Bitmap> of(const rt::TextField& field, bool rtl);
};

}  // namespace renderer
