#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/layout/v2shared/containers/Dialog.h"

namespace shell {

class Btn;

// A modal message with a row of buttons under it. Every button closes the prompt; its own closing
// handler runs before any that a caller adds through getBtn, so "dialog_closed" has been sent when
// the caller's handler runs. The look comes from the design skin's "DialogLayout": the format of its
// `txt` and the heights of `btnTopPadding` and `btnBottomPadding`.
class DialogPrompt : public Dialog {
public:
    // Button ids, which are also the language keys of their captions.
    static constexpr const char* OK = "ok";
    static constexpr const char* CANCEL = "cancel";
    static constexpr const char* YES = "yes";
    static constexpr const char* NO = "no";
    static constexpr const char* DELETE = "delete";
    static constexpr const char* OPEN = "open";
    static constexpr const char* EDIT = "edit";
    static constexpr const char* CLOSE = "close";
    static constexpr const char* RETRY = "retry";

    static constexpr double kButtonWidth = 150;
    static constexpr double kButtonGap = 5;

    struct Options : Dialog::Options {
        std::vector<std::string> btnArray;  // in row order, left to right
        double width = 0;                   // of the message text; 0: 400
        std::optional<uint32_t> color;      // of the message text; default the skin's
        bool langConvert = false;           // show() only: the content is a language key
    };

    // The options of show(): one OK button, paddings 10, 5, 5, closed by a click beside it.
    static Options defaults();
    // The options of a root-function call: defaults() with every key the caller gives over them.
    static Options fromValue(const rt::Value& given);
    // A new prompt, already opening.
    static std::shared_ptr<DialogPrompt> show(const std::string& text, Options options = defaults());
    static std::shared_ptr<DialogPrompt> show(std::shared_ptr<rt::DisplayObject> content, Options options = defaults());

    static std::shared_ptr<DialogPrompt> create();
    explicit DialogPrompt(Made);

    void setContent(const std::string& text, const Options& options);
    void setContent(std::shared_ptr<rt::DisplayObject> content, const Options& options);
    // The button made for that id by the last setContent, or nullptr.
    std::shared_ptr<Btn> getBtn(const std::string& id) const;

protected:
    // The message text block: the skin's format, centred, in the interface font.
    std::shared_ptr<rt::DisplayObject> textBlock(const std::string& text, const Options& options) const;
    std::shared_ptr<rt::DisplayObjectContainer> dialogLayout;

private:
    void addButtonRow(const Options& options);

    std::map<std::string, std::shared_ptr<Btn>> buttons_;
};

}  // namespace shell
