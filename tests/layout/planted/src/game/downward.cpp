// The game may include every folder below it.
#include "dd/dd_types.h"
#include "platform/core/win_types.h"
