#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/modules/ClassDomain.h"

namespace rt {
class DisplayObjectContainer;
}

namespace zentrik {

// The class of a widget's skin symbol as its owner found it: the factory of a class domain
// together with the name it was looked up by, so that a failure can say which class it was.
struct SkinClass {
    std::string name;
    rt::ClassDomain::Factory factory;

    // The definition of `name` in `domain` (an empty factory when there is none).
    static SkinClass find(const rt::ClassDomain& domain, std::string_view name);

    // "[class Name]", or "null" when there is no class.
    std::string printed() const;
    // A new instance of the symbol as a container of parts; nullptr when none can be made.
    std::shared_ptr<rt::DisplayObjectContainer> instantiate() const;
};

}  // namespace zentrik
