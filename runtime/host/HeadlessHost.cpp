/*
 * Opens Host's protected constructor to callers; the loop and drawing stay Host's.
 */
#include "runtime/host/HeadlessHost.h"

namespace rt {

HeadlessHost::HeadlessHost(std::shared_ptr<Stage> stage, Clock clock) : Host(std::move(stage), clock) {}

}  // namespace rt
