/*
 * Keeps a table from transition names to makers; create() runs the maker found under a name, or
 * returns null for an unknown one.
 */
#include "engine/transitions/Transition.h"

#include <map>

namespace engine {

namespace {

// Built on first use, so define() works even during static initialisation. std::less<> lets a
// string_view be looked up without making a string.
std::map<std::string, Transition::Maker, std::less<>>& table() {
    static std::map<std::string, Transition::Maker, std::less<>> makers;
    return makers;
}

}  // namespace

void Transition::define(std::string name, Maker maker) {
    // An empty maker removes the name, so create() never calls one.
    if (maker)
        table()[std::move(name)] = std::move(maker);
    else
        table().erase(name);
}

bool Transition::has(std::string_view name) { return table().find(name) != table().end(); }

std::shared_ptr<TransitionUI> Transition::create(std::string_view name) {
    auto it = table().find(name);
    return it == table().end() ? nullptr : it->second();
}

std::vector<std::string> Transition::names() {
    std::vector<std::string> out;
    for (const auto& [name, maker] : table()) out.push_back(name);
    return out;
}

}  // namespace engine
