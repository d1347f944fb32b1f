/*
 * Defines the stage's shared object lists and finds the first player.
 */
#include "stage/stage_world.h"

std::list<cPlayer> g_Players;
cArray<cBlockCell> g_BlockMap;
std::list<cChara> g_Charas;
std::list<cItem> g_Items;

cPlayer* Player0() { return g_Players.empty() ? nullptr : &g_Players.front(); }
