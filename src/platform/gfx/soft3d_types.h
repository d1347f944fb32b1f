// The result codes and rectangles of the stand-ins are the platform's common types.
#pragma once
#include "platform/core/win_types.h"
