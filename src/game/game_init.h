// The game's initialisation and release around the main loop.
#pragma once
#include <string>
#include "platform/core/win_types.h"

class cModalFrame;

// Full-screen DirectDraw presents by copying instead of flipping.
extern int g_bNoFlip;
// The display runs in a window; chooses between the two releases of the display.
extern int g_bWindowed;

// On the main thread after the main window exists and before the game thread starts: sets up
// everything the game needs in a fixed order; false when it cannot start (the failing step has
// shown its box or written its trace line). strCmdLine: a stage or replay file to play at once;
// nCmdShow: the show command of the start.
bool InitGame(const std::string& strCmdLine, int nCmdShow);
// InitGame's steps, for a run without the window (game/scene_driver.h), in this order, with the
// frame values and the main window handle set between the first two:
// the project folders, database, system data and System.ini; false after the failing step's box.
bool LoadGameProject();
// DDInit as System.ini and g_bWindowed choose, palette and transparent colour, the copy mode, the
// system surfaces, fonts and digit strips.
bool OpenGameDisplay(int nCmdShow);
// Key configuration and options, the frame palette at 8 bits, sound, world map and common palette.
bool LoadGameResources();
// The implementations of the lower targets' interfaces (base/installed.h), and the defaults back.
void InstallGameImplementations();
void UninstallGameImplementations();
// The frame services the game installs for stage play's sub-loops (stage/modal_loop.h).
cModalFrame& GameModalFrame();
// Releases what InitGame set up; also after a failed InitGame, so every part accepts one that was
// never set up.
void UnInitGame();
// 1 when the folder "data" exists or was made from "default" with the player's consent, else 0
// (a half-made copy is deleted).
int CreateDefaultData(plat::HWND hOwner);
