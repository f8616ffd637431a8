#pragma once

#include "library/Zentrik/Abstract/DynamicEvent.h"

namespace ostreva {
using zentrik::DynamicEvent;
}
