// qm-inspect play PROJECT-FOLDER STAGE-FILE [--frames N] [--input FILE] [--seed S]
//                 [--display MODE [--ppm PREFIX --ppm-frames N,N...]]
//
// Plays a stage without a window as the editor's test play does (free play of a start file
// started by the editor: no banners), for at most N play frames (default 3600), with player 0's
// input from FILE (lines "FRAMES WORD0 WORD1" in hexadecimal, as a replay records them; words 0
// after its end) and the clock, and so the seed, starting at S (default 0). STAGE-FILE is taken as
// given, else inside the project folder. With --display the stage is drawn on the display library
// opened headless in MODE (d3d16, d3d32, dd8, dd16, dd32), and the back buffer of each play frame
// listed in --ppm-frames is written to PREFIX followed by the frame number and ".ppm" (binary PPM).
//
// Prints one JSON line per play frame: {"frame" (from 1), "state", "hash", "player": {"x", "y",
// "vx", "vy", "hp", "sp"}, "time", "score", "scroll": {"x", "y"}} with doubles in 17 significant
// digits, and stops at the first clear, death or time up; the last line is {"result": "clear" |
// "death" | "time up" | "frames", "frames": play frames, "cause": the death's trace line or ""}.
// Exit 0 after a run, 1 when the project or the stage cannot be loaded, 2 on bad arguments or a
// bad input file (the reason on stderr).
#pragma once

int InspectPlay(int argc, char** argv);
