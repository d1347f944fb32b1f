// The item command table: what an item's command list does to the player who takes it. Kind 1 is
// the item's own flow change; kinds 2 to 21 hand the command to the flow command of the same name
// (flow kinds 17 to 36), whose entries the flow engine fills at start-up.
#pragma once
#include "data/command.h"

class cPlayer;

// An item command handler on the player: 0 go on, else the code that ends the list (1 stage clear).
using ItemCmdFunc = int (*)(cPlayer& player, const cCommandData& command);
extern ItemCmdFunc g_pfnItemCmd[ITEMCMD_COUNT];

// The handler of the command's kind; 0 for kind 0, a kind outside the table or an empty entry.
int ExecItemCommand(cPlayer& player, const cCommandData& command);

// "フローの変更": parameter 0 the mode (0 add, 1 change, 2 delete), parameter 1 the flow ID (0 every
// flow). While the player's own flows run (it is the stage's current character) and bApplyNow is
// 0, a copy of the command is queued for the player's next update instead. Result 0.
int ItemCmdChangeFlow(cPlayer& player, const cCommandData& command, int bApplyNow);
