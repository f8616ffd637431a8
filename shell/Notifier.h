#pragma once

#include <memory>
#include <string>
#include <optional>
#include <variant>

#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/modules/ClassDomain.h"

namespace rt {
class DisplayObject;
class DisplayObjectContainer;
class TextField;
class Tween;
}  // namespace rt

namespace shell {

class Manager;

// A one-line message in a full-width banner (the design skin's "Notifier": `bg` and `message` with the
// text field `messageTxt`) that slides in at the bottom or the top of the stage in 0.4 s, scrolls the
// message sideways when it is wider than the stage, and slides away after a given time or on hide().
// It takes no pointer input. Nothing in the reader shows it by itself; hosts reach it as Manager::ntf.
class Notifier {
public:
    // A text, or a display class shown in the text's colour.
    using Content = std::variant<std::string, rt::ClassDomain::Factory>;
    enum class Position { Bottom, Top };

    static constexpr double kSlideInSeconds = 0.4;
    static constexpr double kSlideOutSeconds = 0.6;

    explicit Notifier(Manager& mg);
    ~Notifier();

    // Shows `content`; after `time` seconds (when above 0) it slides away. A message that is out
    // slides away first. Throws std::runtime_error when the skin has no "Notifier".
    void show(Content content, double time = 0, Position position = Position::Bottom);
    // Slides the banner away and takes it off the stage; nothing before the first show.
    void hide();
    // Places the banner for the stage; nothing while it slides in.
    void updateSize();

    bool shown() const { return shown_; }
    // The banner, once made.
    const std::shared_ptr<rt::DisplayObjectContainer>& container() const { return container_; }
    // What shows inside `message`: the text field or the symbol's holder.
    const std::shared_ptr<rt::DisplayObject>& element() const { return element_; }

private:
    void make();
    void slideIn();
    void fill();
    void scroll();
    double shownY() const;
    double hiddenY() const;
    double stageWidth() const;
    double stageHeight() const;

    Manager& mg_;
    std::shared_ptr<rt::DisplayObjectContainer> container_;
    std::shared_ptr<rt::DisplayObject> bg_;
    std::shared_ptr<rt::DisplayObjectContainer> message_;
    std::shared_ptr<rt::TextField> messageTxt_;
    std::shared_ptr<rt::DisplayObjectContainer> messageMC_;
    std::shared_ptr<rt::DisplayObject> element_;
    std::optional<Content> content_;
    double time_ = 0;
    Position position_ = Position::Bottom;
    bool shown_ = false;
    bool tweening_ = false;
    zentrik::TimeOut timer_;
    std::shared_ptr<rt::Tween> slide_;
    std::shared_ptr<rt::Tween> scrollTween_;
};

}  // namespace shell
