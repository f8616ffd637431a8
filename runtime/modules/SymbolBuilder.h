#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/display/MovieClip.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ClassRegistry.h"
#include "runtime/modules/ModuleAssets.h"
#include "runtime/modules/ModuleDescription.h"

namespace rt {

// Makes display objects from one module's symbols. Every symbol instance is a MovieClip, or the
// behaviour class the symbol binds to, with its children on a timeline (each made afresh when
// the playhead enters its frames), its frame actions and its fields.
//
// Classes and the symbols that the module uses from outside are looked up once, when the
// builder is made: later definitions in the domain do not change a loaded module, and no chain
// of definitions can loop back on itself.
class SymbolBuilder : public std::enable_shared_from_this<SymbolBuilder> {
public:
    // nullptr when a class, code entry or outside symbol is unknown; `errors` says which, each
    // message starting with `label`. Field values must be filled in (no `src` left to read).
    static std::shared_ptr<SymbolBuilder> create(ModuleDescription module, ModuleAssets assets,
                                                 const ClassDomain& domain, const ClassRegistry& registry,
                                                 const std::string& label, std::vector<std::string>& errors);

    const ModuleDescription& module() const { return module_; }
    // Defines every symbol of the module in `domain` under its name.
    void defineAll(ClassDomain& domain) const;
    // A new instance of the module's symbol `index`; nullptr when a class factory gives none.
    std::shared_ptr<MovieClip> build(size_t index) const;
    // The module's root with its fields.
    std::shared_ptr<DisplayObject> buildRoot() const;

    SymbolBuilder(ModuleDescription module, ModuleAssets assets);

private:
    void resolve(const ClassDomain& domain, const ClassRegistry& registry, const std::string& label,
                 std::vector<std::string>& errors);
    std::shared_ptr<MovieClip> instantiate(size_t index, const ClassRegistry::Factory& cls,
                                           const std::vector<FieldDescription>* rootFields) const;
    // Starts the clip (its frame 1 children appear), adds the actions, sets the fields and tells
    // a BoundSymbol class that it is built.
    static void complete(MovieClip& clip, const std::vector<FrameAction>& actions,
                         const std::vector<FieldDescription>& fields, const std::vector<FieldDescription>& rootFields);
    Timeline timelineOf(size_t index) const;
    std::shared_ptr<DisplayObject> makeChild(const ChildDescription& child) const;
    std::shared_ptr<DisplayObject> makeContent(const ChildContent& content) const;

    ModuleDescription module_;
    ModuleAssets assets_;
    std::map<std::string, size_t, std::less<>> own_;                    // the module's symbols by name
    std::map<std::string, ClassDomain::Factory, std::less<>> outside_;  // symbols from the domain
    std::vector<ClassRegistry::Factory> behaviours_;                    // per symbol; empty: MovieClip
    ClassRegistry::Factory code_;                                       // the root's code entry
};

}  // namespace rt
