/*
 * Looks up a class in a domain by name and builds its skin as a container; an empty factory or one
 * that throws a standard exception gives nullptr.
 */
#include "library/Zentrik/UI/SkinClass.h"

#include <exception>

#include "runtime/display/DisplayObjectContainer.h"

namespace zentrik {

SkinClass SkinClass::find(const rt::ClassDomain& domain, std::string_view name) {
    return {std::string(name), domain.getDefinition(name)};
}

std::string SkinClass::printed() const { return factory ? "[class " + name + "]" : "null"; }

std::shared_ptr<rt::DisplayObjectContainer> SkinClass::instantiate() const {
    if (!factory) return nullptr;
    try {
        // An instance that is not a container also gives nullptr, through the failed cast.
        return std::dynamic_pointer_cast<rt::DisplayObjectContainer>(factory());
    } catch (const std::exception&) {
        return nullptr;  // the widget reports the class as missing
    }
}

}  // namespace zentrik
