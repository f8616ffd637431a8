#pragma once

#include <memory>

namespace shell {

class DialogPrompt;

// The question whether the reader wants to quit: a Yes / No prompt (Yes on the left in every
// language) styled by the design skin's "ExitDialogLayout". Yes quits the application.
class ExitDialog {
public:
    ExitDialog() = delete;

    // Shows a new question and returns it. Throws std::runtime_error when the skin lacks a class.
    static std::shared_ptr<DialogPrompt> show();
};

}  // namespace shell
