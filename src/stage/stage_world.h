// The program-wide objects of a stage: the players (player 0 first), the block map, and the lists
// of computer characters and items. Lists are node-based: objects keep pointers to each other.
#pragma once
#include <list>

#include "base/checked_array.h"
#include "data/block_data.h"
#include "objects/chara.h"
#include "objects/item.h"
#include "objects/player.h"

extern std::list<cPlayer> g_Players;
extern cArray<cBlockCell> g_BlockMap;
extern std::list<cChara> g_Charas;
extern std::list<cItem> g_Items;

// Player 0, or null while there is none.
cPlayer* Player0();
