/*
 * Maps class names to factories in a chain of domains and makes display objects from them. Every
 * lookup goes through find(), which walks from this domain up to the root and stops at the first
 * hit, so a definition here hides one of the same name above. system() holds the built-in classes
 * and has no parent.
 */
#include "runtime/modules/ClassDomain.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/MovieClip.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/text/TextField.h"

namespace rt {

namespace {

template <class T>
ClassDomain::Factory plain() {
    return [] { return std::make_shared<T>(); };
}

std::shared_ptr<ClassDomain> makeSystem() {
    auto domain = std::make_shared<ClassDomain>();
    domain->define("MovieClip", [] { return MovieClip::create(); });
    domain->define("Sprite", plain<Sprite>());
    domain->define("Shape", plain<Shape>());
    domain->define("Bitmap", plain<Bitmap>());
    domain->define("TextField", plain<TextField>());
    return domain;
}

}  // namespace

ClassDomain::ClassDomain(std::shared_ptr<ClassDomain> parent) : parent_(std::move(parent)) {}

const std::shared_ptr<ClassDomain>& ClassDomain::system() {
    static const std::shared_ptr<ClassDomain> domain = makeSystem();
    return domain;
}

// Empty factories are never stored, so whatever find() returns can be called. Removing a name here
// uncovers a parent's definition of it: without its own "Sprite", a child of system() gives the
// built-in one again.
void ClassDomain::define(std::string name, Factory factory) {
    if (factory)
        definitions_.insert_or_assign(std::move(name), std::move(factory));
    else
        definitions_.erase(name);
}

// The pointer leads into the map and dies when that name is removed, so it must not be kept across
// a define().
const ClassDomain::Factory* ClassDomain::find(std::string_view name) const {
    for (const ClassDomain* d = this; d; d = d->parent_.get()) {
        auto it = d->definitions_.find(name);
        if (it != d->definitions_.end()) return &it->second;
    }
    return nullptr;
}

ClassDomain::Factory ClassDomain::getDefinition(std::string_view name) const {
    const Factory* f = find(name);
    return f ? *f : Factory{};
}

bool ClassDomain::hasDefinition(std::string_view name) const { return find(name) != nullptr; }

std::shared_ptr<DisplayObject> ClassDomain::create(std::string_view name) const {
    const Factory* f = find(name);
    if (!f) return nullptr;
    std::shared_ptr<DisplayObject> made;
    Factory factory = *f;  // a factory may redefine its own name
    // If the factory throws, the assignment never happens and made stays null.
    Scheduler::instance().runGuarded("ClassDomain: creating " + std::string(name), [&] { made = factory(); });
    return made;
}

std::vector<std::string> ClassDomain::ownNames() const {
    std::vector<std::string> names;
    for (const auto& [name, factory] : definitions_) names.push_back(name);
    return names;
}

}  // namespace rt
