/*
 * Hands the arguments to RunPlayer and returns its exit code.
 */
#include "game/win_main.h"

int main(int argc, char** argv) { return RunPlayer(argc, argv); }
