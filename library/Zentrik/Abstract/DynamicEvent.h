#pragma once

#include <memory>
#include <string>
#include <utility>

#include "runtime/events/Event.h"
#include "runtime/values/Value.h"

namespace zentrik {

// A notification that carries one payload value; it neither bubbles nor can be cancelled.
class DynamicEvent : public rt::Event {
public:
    explicit DynamicEvent(std::string type, rt::Value payload = {})
        : rt::Event(std::move(type)), param(std::move(payload)) {}

    std::unique_ptr<rt::Event> clone() const override { return std::make_unique<DynamicEvent>(type(), param); }

    rt::Value param;
};

}  // namespace zentrik
