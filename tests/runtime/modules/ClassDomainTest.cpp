/*
 * Checks how symbol names resolve through a chain of ClassDomain objects: a lookup goes from a
 * child up to its parent, not down to children or across to siblings. The tests define factories
 * that make a Sprite with a known name, create a symbol and read the name back, which shows whose
 * factory answered. The later tests cover replacing and removing a definition, the built-in
 * classes, and a throwing factory, whose error arrives through the shared Scheduler.
 */
#include "runtime/modules/ClassDomain.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/display/Bitmap.h"
#include "runtime/display/MovieClip.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/text/TextField.h"

namespace rt {
namespace {

ClassDomain::Factory named(const std::string& name) {
    // The name is captured by value because the factory runs later, when the string passed to
    // named() may be gone.
    return [name] {
        auto s = std::make_shared<Sprite>();
        s->setName(name);
        return s;
    };
}

std::string madeName(const ClassDomain& domain, const std::string& symbol) {
    auto made = domain.create(symbol);
    // A failed create gives null, which becomes "(none)" so that a comparison fails readably
    // instead of dereferencing null.
    return made ? made->name() : "(none)";
}

TEST(ClassDomain, ChildSeesParentButParentDoesNotSeeChild) {
    auto parent = std::make_shared<ClassDomain>();
    auto child = std::make_shared<ClassDomain>(parent);
    parent->define("Top", named("top"));
    child->define("Low", named("low"));

    EXPECT_TRUE(child->hasDefinition("Top"));
    EXPECT_EQ("top", madeName(*child, "Top"));
    EXPECT_FALSE(parent->hasDefinition("Low"));
    EXPECT_FALSE(parent->getDefinition("Low"));
    EXPECT_EQ(nullptr, parent->create("Low"));
    EXPECT_EQ(std::vector<std::string>{"Low"}, child->ownNames());
}

TEST(ClassDomain, SiblingsDefiningOneNameStayApart) {
    auto parent = std::make_shared<ClassDomain>();
    parent->define("skin.Button", named("parent's"));
    ClassDomain first(parent), second(parent), plain(parent);
    first.define("skin.Button", named("first"));
    second.define("skin.Button", named("second"));

    EXPECT_EQ("first", madeName(first, "skin.Button"));
    EXPECT_EQ("second", madeName(second, "skin.Button"));
    EXPECT_EQ("parent's", madeName(plain, "skin.Button"));
    EXPECT_EQ("parent's", madeName(*parent, "skin.Button"));
}

TEST(ClassDomain, RedefiningReplacesAndAnEmptyFactoryRemoves) {
    ClassDomain domain;
    domain.define("A", named("one"));
    domain.define("A", named("two"));
    EXPECT_EQ("two", madeName(domain, "A"));
    // An empty factory erases the entry, so with no parent to ask, "A" is again unknown to both
    // calls below.
    domain.define("A", {});
    EXPECT_FALSE(domain.hasDefinition("A"));
    EXPECT_EQ(nullptr, domain.create("A"));
}

TEST(ClassDomain, SystemDomainMakesTheBuiltInClasses) {
    ClassDomain module(ClassDomain::system());
    auto clip = std::dynamic_pointer_cast<MovieClip>(module.create("MovieClip"));
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(1, clip->currentFrame());
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<Sprite>(module.create("Sprite")));
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<Shape>(module.create("Shape")));
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<Bitmap>(module.create("Bitmap")));
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<TextField>(module.create("TextField")));
    // Both temporaries live until the comparison is done, so unequal pointers prove two objects
    // and not a reused address.
    EXPECT_NE(module.create("Sprite"), module.create("Sprite"));
    EXPECT_FALSE(module.hasDefinition("Loader"));
}

TEST(ClassDomain, AFactoryThatThrowsGivesNothingAndIsLogged) {
    Scheduler::instance().reset();
    std::vector<std::string> log;
    // The handler refers to the local `log`, so it must not be called once this test has returned.
    Scheduler::instance().setErrorLog([&](const std::string& m) { log.push_back(m); });
    ClassDomain domain;
    domain.define("Broken", []() -> std::shared_ptr<DisplayObject> { throw std::runtime_error("no art"); });

    EXPECT_EQ(nullptr, domain.create("Broken"));
    ASSERT_EQ(1u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("Broken"));
    EXPECT_NE(std::string::npos, log[0].find("no art"));
    Scheduler::instance().reset();
}

}  // namespace
}  // namespace rt
