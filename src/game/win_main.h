// The program's entry.
#pragma once
#include <string>

// The Linux entry (called by main): joins argv[1..] into the command line (each argument turned into
// a program path: Shift-JIS, backslashes). The option --from-editor stands for the show command
// SW_SHOW (5), with which the editor starts the player for test play; otherwise it is
// SW_SHOWDEFAULT (10). Then runs WinMain.
int RunPlayer(int argc, char** argv);

// strCmdLine: the command line after the program's name (Shift-JIS); nCmdShow: the show command.
// Runs the game on the calling thread, which owns the window and shows every dialog. Returns the
// exit code of WM_QUIT after a normal run, 0 after any start-up failure.
int WinMain(const std::string& strCmdLine, int nCmdShow);
