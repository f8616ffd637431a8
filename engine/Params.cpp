/*
 * Fills a new parameter bag with the values that get() returns until set() overwrites them.
 */
#include "engine/Params.h"

namespace engine {

// classAssets must start as an array because class assets are appended to it as pairs; config and
// contentRenderer are absent here, being members that start as null pointers.
Params::Params()
    : bag_(rt::ValueObject{
          {"x", 0},
          {"y", 0},
          {"basePath", ""},
          {"dataPath", ""},
          {"alwaysSmooth", true},
          {"pageBlurEnabled", false},
          {"enableHooks", false},
          {"classAssets", rt::Value::array()},
          {"configFileExtension", "dat"},
          {"oldZoomStyle", false},
          {"interactionStackSize", 15},
          {"configDebug", false},
          {"debugTxt", false},
      }) {}

}  // namespace engine
