// Fails to compile: the engine may not see the executables.
#include "app/reader/ReaderOptions.h"
