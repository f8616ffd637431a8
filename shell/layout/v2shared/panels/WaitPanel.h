#pragma once

#include <memory>

namespace rt {
class DisplayObject;
class DisplayObjectContainer;
}  // namespace rt

namespace shell {

// The modal wait box ("Please wait") over a dimmed veil that swallows presses and clicks. Built from
// the design skin's "WaitPanel" (children `bg`, `txt`, `clockIcon`) at the first show, in the language
// and direction of that moment, and reused. Shows do not nest: one hide takes it away.
class WaitPanel {
public:
    WaitPanel() = delete;

    // Puts the veil, then the box, on top of the stage. Throws std::runtime_error when the skin has
    // no "WaitPanel".
    static void show();
    // Takes both off the stage; nothing when they are not shown.
    static void hide();
    // Centres the box and stretches the veil over the stage; nothing before the first show.
    static void updateSize();
    static bool shown();
    // Drops the box and the veil (the screen's tear-down); the next show builds them again.
    static void reset();

private:
    static void build();
};

}  // namespace shell
