#pragma once

#include <memory>
#include <string>

#include "runtime/events/Event.h"

namespace rt {

// The status code of the final HTTP response (after redirects).
class HTTPStatusEvent : public Event {
public:
    static constexpr const char* HTTP_STATUS = "httpStatus";

    HTTPStatusEvent(std::string type, int status) : Event(std::move(type)), status_(status) {}

    int status() const { return status_; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<HTTPStatusEvent>(type(), status_); }

private:
    int status_;
};

}  // namespace rt
