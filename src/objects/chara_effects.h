// The drawing of a character through its current character effect: one handler per effect kind,
// each drawing the selected cell (when bDraw) and advancing the effect (unless bNoAdvance).
#pragma once
#include "data/effect_params.h"
#include "objects/cell_drawing.h"

class cCharaBase;

// handler(character, target surface, cell, bNoAdvance, bDraw): 1 when the effect has ended.
using CHARAEFFECTDRAW = int (*)(cCharaBase& chara, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance,
                                int bDraw);
extern const CHARAEFFECTDRAW g_pfnCharaEffectDraw[kCharaEffectKinds];

// The kind of the character's current effect: 0 with no effect.
int CharaEffectKind(const cCharaBase& chara);
// Calls the handler of the current kind; a kind outside the table ends the effect where it would
// advance.
int RunCharaEffect(cCharaBase& chara, DDSURFACEDATA* lpSD, const CELLSEL& cell, int bNoAdvance, int bDraw);
