/*
 * Routes typed text to the one field that holds the text entry and tells the device side when that
 * entry opens, changes or closes. begin records the holder in client_, and update and end act only
 * for that holder. State is updated before the virtual hooks run, so a hook already sees the new
 * holder and request.
 */
#include "runtime/text/TextInputBackend.h"

#include <utility>

#include "runtime/process/ProcessState.h"
#include "runtime/text/TextInputClient.h"

namespace rt {

namespace {

// The backend in use, held by the process state.
struct InstalledBackend {
    std::shared_ptr<TextInputBackend> backend = std::make_shared<TextInputBackend>();
};

}  // namespace

std::shared_ptr<TextInputBackend>& TextInputBackend::slot() {
    return ProcessState::instance().get<InstalledBackend>().backend;
}

TextInputBackend& TextInputBackend::current() { return *slot(); }

void TextInputBackend::install(std::shared_ptr<TextInputBackend> backend) {
    if (!backend) backend = std::make_shared<TextInputBackend>();
    std::shared_ptr<TextInputBackend>& in = slot();
    if (backend == in) return;
    TextInputClient* holder = in->client_;
    // The old backend closes before the new one opens. end leaves request_ in place and `old`
    // keeps its object alive, so the new backend can begin with the same request.
    if (holder) in->end(*holder);
    std::shared_ptr<TextInputBackend> old = std::exchange(in, std::move(backend));
    if (holder) in->begin(*holder, old->request_);
}

void TextInputBackend::begin(TextInputClient& client, const TextInputRequest& request) {
    if (client_ && client_ != &client) end(*client_);
    client_ = &client;
    request_ = request;
    started(request);
}

void TextInputBackend::update(TextInputClient& client, const TextInputRequest& request) {
    if (client_ != &client || request == request_) return;
    request_ = request;
    updated(request);
}

void TextInputBackend::end(TextInputClient& client) {
    if (client_ != &client) return;
    // Cleared before stopped(), so text committed from inside that hook is dropped.
    client_ = nullptr;
    stopped();
}

Rectangle TextInputBackend::keyboardArea(int stageWidth, int stageHeight) const {
    // On an 800 by 600 stage h is 240 and the result is {0, 360, 800, 240}.
    const double h = stageHeight * kKeyboardShare;
    return {0, stageHeight - h, static_cast<double>(stageWidth), h};
}

void TextInputBackend::commit(std::string_view utf8) {
    if (client_) client_->commitText(utf8);
}

void TextInputBackend::compose(std::string_view utf8) {
    if (client_) client_->composeText(utf8);
}

}  // namespace rt
