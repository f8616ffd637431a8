#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class DisplayObject;

// A named set of class definitions (name -> factory) with a parent. Lookups search this domain
// first, then its parents, so a module's domain sees what the domains above it define while
// sibling domains stay apart. Names are free strings ("skin.SliderSkin", "Dot"). Main thread only.
class ClassDomain {
public:
    using Factory = std::function<std::shared_ptr<DisplayObject>()>;

    explicit ClassDomain(std::shared_ptr<ClassDomain> parent = nullptr);

    // The runtime's built-in classes: MovieClip, Sprite, Shape, Bitmap, TextField. Made on first use.
    static const std::shared_ptr<ClassDomain>& system();

    const std::shared_ptr<ClassDomain>& parent() const { return parent_; }

    // Replaces an earlier definition of the same name here; an empty factory removes it.
    void define(std::string name, Factory factory);
    // The nearest definition of `name` along the chain; an empty function when there is none.
    Factory getDefinition(std::string_view name) const;
    bool hasDefinition(std::string_view name) const;
    // A new instance, or nullptr when the name is not defined. A factory that throws is reported
    // to the scheduler's error log and gives nullptr as well.
    std::shared_ptr<DisplayObject> create(std::string_view name) const;
    // The names defined in this domain itself, sorted.
    std::vector<std::string> ownNames() const;

private:
    const Factory* find(std::string_view name) const;

    std::shared_ptr<ClassDomain> parent_;
    std::map<std::string, Factory, std::less<>> definitions_;
};

}  // namespace rt
