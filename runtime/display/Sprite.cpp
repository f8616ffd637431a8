/*
 * Passes changes in the sprite's own drawing on to contentChanged().
 */
#include "runtime/display/Sprite.h"

namespace rt {

Sprite::Sprite() { graphics_.setChangeCallback([this] { contentChanged(); }); }

}  // namespace rt
