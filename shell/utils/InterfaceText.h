#pragma once

#include <memory>
#include <string>

#include "runtime/text/TextFormat.h"

namespace rt {
class DisplayObject;
class DisplayObjectContainer;
class TextField;
}  // namespace rt

namespace shell {

// The rules every interface text of the screen follows: the font of the book's language, and the
// picture the engine's renderer draws of a text field (shaped, and mirrored in a right-to-left book).
class InterfaceText {
public:
    InterfaceText() = delete;

    // True when the settings `language` is "Arabic".
    static bool arabic();
    // Sets the parameter `englishFont`; in an Arabic book the parameter `arabicFont`, grown by
    // `arabicGrowth` pixels over the format's size.
    static void applyFont(rt::TextFormat& format, double arabicGrowth);
    // The engine's picture of the field at the field's position (the screen's `rtl`); the field itself
    // while no engine can draw it. The field is not changed.
    static std::shared_ptr<rt::DisplayObject> render(const std::shared_ptr<rt::TextField>& field);
    // render(field) put in the field's place in its parent, which loses the field. Returns the picture.
    static std::shared_ptr<rt::DisplayObject> replace(const std::shared_ptr<rt::TextField>& field);
};

// The named child of a skin instance, or nullptr.
std::shared_ptr<rt::DisplayObject> skinPart(const std::shared_ptr<rt::DisplayObject>& instance, const std::string& name);
// A new instance of a design-skin class as a container; throws std::runtime_error naming the class
// when the skin has none.
std::shared_ptr<rt::DisplayObjectContainer> designInstance(const std::string& className);

}  // namespace shell
