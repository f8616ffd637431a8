/*
 * Routes the drawing's change callback to the shape's own contentChanged().
 */
#include "runtime/display/Shape.h"

namespace rt {

Shape::Shape() { graphics_.setChangeCallback([this] { contentChanged(); }); }

}  // namespace rt
