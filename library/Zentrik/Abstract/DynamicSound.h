#pragma once

#include <string_view>

#include "runtime/values/Value.h"
#include "runtime/media/Sound.h"

namespace zentrik {

// A streamed sound that its users tag with named fields (the player hands back `data`).
class DynamicSound : public rt::Sound {
public:
    using rt::Sound::Sound;

    // A name never written reads as undefined.
    rt::Value field(std::string_view key) const;
    void setField(std::string_view key, rt::Value value);
    bool hasField(std::string_view key) const { return fields_.contains(key); }

private:
    rt::ValueObject fields_;
};

}  // namespace zentrik
