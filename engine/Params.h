#pragma once

#include <memory>
#include <string_view>

#include <pugixml.hpp>

#include "runtime/values/Value.h"

namespace engine {

class ContentRenderer;

// The engine's parameter bag: any key may be written. The declared keys start with their defaults;
// the bag itself (a shared Value object) is what hook "initialize" receives. Two keys are typed
// members instead, since they are no Values: the parsed config and the content renderer.
class Params {
public:
    Params();

    // Undefined for a key never written.
    rt::Value get(std::string_view key) const { return bag_.get(key); }
    void set(std::string_view key, rt::Value value) { bag_.set(key, std::move(value)); }
    const rt::Value& bag() const { return bag_; }

    std::shared_ptr<pugi::xml_document> config;
    std::shared_ptr<ContentRenderer> contentRenderer;

private:
    rt::Value bag_;
};

}  // namespace engine
