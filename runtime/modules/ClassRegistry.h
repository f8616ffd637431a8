#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/display/MovieClip.h"
#include "runtime/display/Timeline.h"

namespace rt {

// The compiled-in classes that module files may bind to by name: behaviour classes (a symbol's
// `class`) and code entries (a module root's `code`). Nothing else a module names ever runs.
//
// A factory makes the instance itself, a MovieClip or a subclass of it, from the symbol's
// timeline (an empty one for a root without a symbol). The symbol builder then starts it (its
// frame 1 children appear), adds the frame actions and sets the fields; a class that implements
// BoundSymbol hears symbolBuilt() at the end. So the symbol's instance IS an instance of the class.
//
// The layers that own classes register them from explicit start-up calls (static initialisers in
// a static library would be dropped by the linker). Registering a name again replaces it.
// Main thread only.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<MovieClip>(Timeline timeline)>;

    static ClassRegistry& instance();

    // The factory of a class constructible from a Timeline.
    template <class Clip>
    static Factory factoryOf() {
        return [](Timeline timeline) { return std::make_shared<Clip>(std::move(timeline)); };
    }

    void defineBehaviour(std::string name, Factory factory);
    void defineCodeEntry(std::string name, Factory factory);
    // nullptr when the name is not compiled in.
    const Factory* behaviour(std::string_view name) const;
    const Factory* codeEntry(std::string_view name) const;
    std::vector<std::string> behaviourNames() const;
    std::vector<std::string> codeEntryNames() const;

private:
    using Table = std::map<std::string, Factory, std::less<>>;
    static const Factory* find(const Table& table, std::string_view name);
    static std::vector<std::string> names(const Table& table);

    Table behaviours_;
    Table codeEntries_;
};

}  // namespace rt
