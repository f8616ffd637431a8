#pragma once

#include <memory>
#include <string_view>

#include "runtime/geometry/Rectangle.h"
#include "runtime/text/TextInputRequest.h"

namespace rt {

class TextInputClient;

// The device's text entry (its keyboard and input methods), shared by every input field: one field at a
// time holds it. Fields call begin/update/end; the platform side (the host, or a test) hands what the
// user types to the field holding it through commit/compose. This base class is the headless backend:
// it opens nothing and only passes text on. Main thread only.
class TextInputBackend {
public:
    // Share of the stage height that the stand-in device keyboard covers, at the bottom.
    static constexpr double kKeyboardShare = 0.4;

    TextInputBackend() = default;
    TextInputBackend(const TextInputBackend&) = delete;
    TextInputBackend& operator=(const TextInputBackend&) = delete;
    virtual ~TextInputBackend() = default;

    // The backend in use; the headless one until another is installed.
    static TextInputBackend& current();
    // Puts `backend` in use (nullptr: the headless one). A field holding the text entry moves over to it.
    static void install(std::shared_ptr<TextInputBackend> backend);

    // --- the field side
    // `client` takes the text entry (from any field that held it).
    void begin(TextInputClient& client, const TextInputRequest& request);
    // The holder's viewport or settings changed; ignored from a field that does not hold the entry.
    void update(TextInputClient& client, const TextInputRequest& request);
    // `client` gives the text entry up; ignored from a field that does not hold it.
    void end(TextInputClient& client);
    TextInputClient* client() const { return client_; }
    const TextInputRequest& request() const { return request_; }
    // Where the device keyboard sits on a stage of this size while text is entered: here a stand-in
    // rectangle across the bottom kKeyboardShare of the stage.
    virtual Rectangle keyboardArea(int stageWidth, int stageHeight) const;

    // --- the platform side: what the user typed, for the field holding the entry (dropped when none).
    void commit(std::string_view utf8);
    void compose(std::string_view utf8);

protected:
    // What a real device does when text entry opens, changes and closes.
    virtual void started(const TextInputRequest& /*request*/) {}
    virtual void updated(const TextInputRequest& /*request*/) {}
    virtual void stopped() {}

private:
    static std::shared_ptr<TextInputBackend>& slot();

    TextInputClient* client_ = nullptr;
    TextInputRequest request_;
};

}  // namespace rt
