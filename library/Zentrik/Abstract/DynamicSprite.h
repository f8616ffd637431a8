#pragma once

#include "runtime/display/Sprite.h"

namespace zentrik {

// A display container whose users keep named parts on it: every display object already carries
// named fields (field, setField), so the plain sprite serves.
using DynamicSprite = rt::Sprite;

}  // namespace zentrik
