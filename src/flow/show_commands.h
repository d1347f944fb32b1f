// The message, graphic, effect, picture, screen and sound commands. The cores take the command
// definition, so the item commands call them too.
#pragma once

class cCharaBase;
class cCommandData;

// "効果音の再生" (kind 34), on every step of its command: the sound-database sound of parameter 0
// (a 16-bit number), unless the command's sound only on screen byte is set and the character is
// off screen. Result 0.
int CmdPlaySE(cCharaBase* pChara, const cCommandData& command);
