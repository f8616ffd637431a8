#pragma once

#include "library/Zentrik/Utils/TimeOut.h"

namespace ostreva {
using zentrik::TimeOut;
}
