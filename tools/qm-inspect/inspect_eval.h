// qm-inspect eval FILE.json
//
// Runs one code text of the code command once on a character made from the file, without the
// command's one-box limit, and prints the state after it as one JSON object.
//
// Input {"name", "code", "state"}: "code" (a JSON string; encoded to Shift-JIS, "\u0000" a zero
// byte, a character Shift-JIS has not "?") runs on state.self. state: "seed" (srand first),
// "self", "target" (null, "self", "player" or a character), "player" (player 0: a character or
// "self"), "common" and "stage" (index -> value objects or lists; absent entries 0; 256 and 255
// entries), "time_limit", "no_time_limit", "scroll_x", "scroll_y" (auto-scroll speeds), "auto_x",
// "auto_y" (auto-scroll switches), "score", "lives" (999999 unlimited), "check_hp". A character is
// {"vars": 9 ints, "hp", "sp", "mhp", "msp", "cid", "z", "mark", "sight", "power", "imp", "def",
// "impd", "stop", "getsc", "faction"}.
//
// Output: "name", the state keys after the run ("common" and "stage" as full lists, the aliases
// "self" and "player" kept), "result", "rand_calls", "boxes" (the error boxes' texts in UTF-8),
// "reports" (the checked array's lines), "close" (1 when WM_CLOSE was posted), "gauge_hp",
// "gauge_sp" (the gauge starts' arguments), "set_speed" ([axis, switch, speed] per call) and
// "sight_recalc" (which of "self", "target", "player" had its sight recomputed).
// Exit 0 after a run; 1 when the file cannot be read or is not such an object (reason on stderr).
#pragma once

int InspectEval(int argc, char** argv);
