#pragma once

#include <memory>

#include "runtime/host/Host.h"

namespace rt {

// The host without a display, for tests, CI and drawing pages offline: the loop runs on the virtual
// clock (or the wall clock, when asked) and the stage is written to PNG files with writePng().
class HeadlessHost : public Host {
public:
    explicit HeadlessHost(std::shared_ptr<Stage> stage, Clock clock = Clock::Virtual);
};

}  // namespace rt
