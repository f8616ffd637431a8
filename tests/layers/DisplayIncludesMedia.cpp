// Fails to compile: the display list may not see sound and video.
#include "runtime/media/Sound.h"
