// The program's entry.
#pragma once
#include <string>

// The Linux entry (called by main): joins argv[1..] into the command line (each argument turned into
// a program path: Shift-JIS, backslashes). The option --from-editor stands for the show command
// SW_SHOW (5), with which the editor starts the player for test play; otherwise it is
// SW_SHOWDEFAULT (10). Then runs WinMain.
int RunPlayer(int argc, char** argv);

// strCmdLine: the command line after the program's name (Shift-JIS); nCmdShow: the show command.
// 0 after a start-up failure. Until the window and the game exist it only checks that the working
// folder holds a game project ("data" or "default"): 1 when it does not.
int WinMain(const std::string& strCmdLine, int nCmdShow);
