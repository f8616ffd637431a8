#pragma once

#include <memory>

#include "runtime/display/Bitmap.h"
#include "runtime/display/Sprite.h"

namespace engine {

// One picture layer of a page region (normal or high resolution): the object loaded or made for
// it, and the smoothed snapshot shown in its place while one exists.
class PageLayer : public rt::Sprite {
public:
    // For a file: the loader, which holds the picture as its content.
    std::shared_ptr<rt::DisplayObject> rawContent;
    std::shared_ptr<rt::Bitmap> smoothContent;
};

}  // namespace engine
