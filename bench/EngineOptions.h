#pragma once

#include <memory>
#include <string>

#include "runtime/display/Sprite.h"
#include "runtime/values/Value.h"

namespace bench {

// The engine's start options for a book of the build, in a frame of w x h, on desktop, with a log
// that writes nothing.
inline rt::Value engineStartOptions(int w, int h, const std::string& bookFolder) {
    auto frame = std::make_shared<rt::Sprite>();
    frame->graphics().beginFill(0);
    frame->graphics().drawRect(0, 0, w, h);
    frame->graphics().endFill();
    return rt::ValueObject{
        {"frame", rt::Value(std::static_pointer_cast<rt::DisplayObject>(frame))},
        {"mobile", false},
        {"basePath", std::string(READER_ENGINE_DIR) + "/"},
        {"dataPath", bookFolder},
        {"hooksClass", rt::Value::object()},
        {"log", rt::ValueFunction([](const rt::ValueArray&) { return rt::Value(); })},
    };
}

}  // namespace bench
