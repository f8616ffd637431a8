#pragma once

#include <memory>
#include <string>

#include "shell/layout/v2shared/containers/DialogPrompt.h"

namespace zentrik {
class NativeText;
}

namespace shell {

// The prompt in which the reader types a short text: a label, a white box with the device's native
// text input over it, and OK and Cancel (Cancel first in Arabic books). OK, Cancel and Enter close the
// prompt before "textEntered" or "canceled" is sent; any other close sends neither. The native input
// exists only while the prompt is shown and follows the box on entrance, layout and keyboard changes.
class InputPrompt : public DialogPrompt {
public:
    static constexpr const char* TEXT_ENTERED = "textEntered";
    static constexpr const char* CANCELED = "canceled";
    static constexpr double kBoxWidth = 350;
    static constexpr double kBoxHeight = 110;

    struct Options : DialogPrompt::Options {
        std::string defaultText;
        // DialogPrompt::Options::width is the input box's width here (0: 350); color the label's.
    };

    static std::shared_ptr<InputPrompt> create();
    explicit InputPrompt(Made);

    // The label above the box; the options' btnArray is replaced.
    void setContent(const std::string& label, const Options& options);
    // The native input's text while it exists (copied in first), else the stored text.
    std::string text();
    void setText(std::string text) { text_ = std::move(text); }
    // Re-centres, then puts the native input over the box again.
    void updateSize() override;

    // The native input while the prompt is shown, else nullptr.
    const std::shared_ptr<zentrik::NativeText>& nativeInput() const { return stxt_; }
    const std::shared_ptr<rt::DisplayObject>& inputField() const { return inputField_; }

private:
    void listen();
    void dialogShown();
    void dialogClosed();
    void placeInput();
    void keyboardChanged();
    void keyReleased(uint32_t keyCode);

    std::string text_;
    std::shared_ptr<zentrik::NativeText> stxt_;
    std::shared_ptr<rt::DisplayObject> inputField_;
    std::shared_ptr<rt::DisplayObjectContainer> inputLayout_;
    rt::ListenerId frameListener_ = 0;
};

}  // namespace shell
