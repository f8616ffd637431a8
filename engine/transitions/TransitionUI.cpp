/*
 * Wraps a transition in a value object whose functions call back into it, so that a hook can drive
 * page moves and input without owning the transition.
 */
#include "engine/transitions/TransitionUI.h"

#include <functional>
#include <memory>

namespace engine {

rt::Value TransitionUI::hookObject(const std::string& className) {
    std::weak_ptr<TransitionUI> weak = std::static_pointer_cast<TransitionUI>(sharedDispatcher());
    // The functions hold a weak pointer and lock it at the time of the call, so a kept hook object
    // does not prolong the transition's life. Whatever the operation, the caller gets a default
    // Value back.
    auto operation = [weak](std::function<void(TransitionUI&, const rt::ValueArray&)> call) {
        return rt::ValueFunction([weak, call = std::move(call)](const rt::ValueArray& args) {
            if (auto transition = weak.lock()) call(*transition, args);
            return rt::Value();
        });
    };
    // A missing page number counts as 0, so gotoPage() without arguments asks for page 0 with
    // quick off.
    auto pageOf = [](const rt::ValueArray& args) { return int(args.empty() ? 0 : args[0].toInteger()); };
    return rt::ValueObject{
        {"className", className},
        {"nextPage", operation([](TransitionUI& t, const rt::ValueArray&) { t.nextPage(); })},
        {"prevPage", operation([](TransitionUI& t, const rt::ValueArray&) { t.prevPage(); })},
        {"updateSize", operation([](TransitionUI& t, const rt::ValueArray&) { t.updateSize(); })},
        {"showPage", operation([pageOf](TransitionUI& t, const rt::ValueArray& a) { t.showPage(pageOf(a)); })},
        {"gotoPage", operation([pageOf](TransitionUI& t, const rt::ValueArray& a) {
             t.gotoPage(pageOf(a), a.size() > 1 && a[1].toBoolean());
         })},
        {"enableMouseInteraction", operation([](TransitionUI& t, const rt::ValueArray&) { t.enableMouseInteraction(); })},
        {"disableMouseInteraction",
         operation([](TransitionUI& t, const rt::ValueArray&) { t.disableMouseInteraction(); })},
    };
}

}  // namespace engine
