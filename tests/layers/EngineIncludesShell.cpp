// Fails to compile: the engine may not see the shell.
#include "shell/Manager.h"
