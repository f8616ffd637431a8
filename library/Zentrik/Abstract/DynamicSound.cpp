/*
 * Keeps a sound's named values in a map, where writing a name again replaces its value and reading
 * an unknown one adds no entry.
 */
#include "library/Zentrik/Abstract/DynamicSound.h"

#include <string>
#include <utility>

namespace zentrik {

rt::Value DynamicSound::field(std::string_view key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? rt::Value() : it->second;
}

void DynamicSound::setField(std::string_view key, rt::Value value) { fields_[std::string(key)] = std::move(value); }

}  // namespace zentrik
