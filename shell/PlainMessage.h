#pragma once

#include <string>

namespace rt {
class DisplayObjectContainer;
}

namespace shell {

// A message for the reader when the book cannot open: light text on a dark box in the middle of
// the screen, drawn without the skin (which may be what failed). Showing another replaces it.
class PlainMessage {
public:
    static constexpr const char* kName = "plainMessage";

    // Puts the message on top of `root`'s children, centred on the stage (or at the origin off stage).
    static void show(rt::DisplayObjectContainer& root, const std::string& text);
};

}  // namespace shell
