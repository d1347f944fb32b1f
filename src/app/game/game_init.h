// The game's initialisation and release around the main loop.
#pragma once
#include <string>

// On the main thread after the main window exists and before the game thread starts: sets up
// everything the game needs; false when it cannot start (a failing step has shown its message).
// strCmdLine: a stage or replay file to play at once; nCmdShow: the show command of the start.
bool InitGame(const std::string& strCmdLine, int nCmdShow);
// Releases what InitGame set up; also after a failed InitGame, so every part accepts one that was
// never set up.
void UnInitGame();
