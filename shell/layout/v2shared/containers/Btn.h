#pragma once

#include <memory>
#include <string>

#include "runtime/display/Sprite.h"

namespace shell {

// The shell's text button: the design skin's "Btn" background with a caption in the interface font,
// sized to the caption or to a given size. It has no behaviour of its own: callers listen for its click.
// Throws std::runtime_error when the skin has no "Btn" or its "Btn" lacks `txt` or `bg`.
class Btn : public rt::Sprite {
public:
    // Each taken only when it is not 0.
    struct Options {
        double width = 0, height = 0;
        double sidePadding = 0;  // default 15
        double topPadding = 0;   // default 5
    };

    static std::shared_ptr<Btn> create(const std::string& caption);
    static std::shared_ptr<Btn> create(const std::string& caption, const Options& options);
    Btn() = default;

    std::shared_ptr<rt::DisplayObject> bg;
    // The caption as drawn (the engine's picture of the skin's text field).
    std::shared_ptr<rt::DisplayObject> txt;

private:
    void build(const std::string& caption, const Options& options);
};

}  // namespace shell
