// The display library reaching up into the game: the check must refuse this.
#include "dd/dd_types.h"
#include "game/scene_manager.h"
