// Fails to compile: the widget library may not see the engine.
#include "engine/Manager.h"
