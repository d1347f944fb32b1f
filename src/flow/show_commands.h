// The message, graphic, effect, picture, screen and sound commands. The cores take the command
// definition, so the item commands call them too. None of them looks at the command's step: each
// acts on every step of its command.
#pragma once

class cCharaBase;
class cCommandData;

// Position kinds of effects and pictures.
enum ePlaceKind : int {
  PLACE_SCREEN_CENTRE = 0,
  PLACE_CHARA_CENTRE = 1,
  PLACE_HERO_CENTRE = 2,
  PLACE_SCREEN_CELL = 3,
  PLACE_STAGE_CELL = 4,
};

// The top-left corner, in stage pixels, of a thing of w x h placed by a position kind. Kind 1
// centres it on the character's graphic, 2 on player 0's; a kind outside 0..4 (or kind 1 or 2
// without its character) places it at 0, 0.
void CalcPlacePos(double& x, double& y, int nWidth, int nHeight, const cCharaBase* pChara, int nKind, int nColumn,
                  int nRow, int nOffsetX, int nOffsetY);

// Fills every member of the stage's modal request: the delay is 10 for a message (kind 1) that
// waits for decide without bNoDelay, else 0; the last member 0. Nothing without a stage.
void SetModalRequest(int nKind, int bWaitDecide, int nFrames, int bNoDelay);

// "メッセージ" (kind 19): a text message; with its wait set, the stage stops in the modal sub-loop
// (a decide wait, or a timed one for display mode 2) and the message goes again afterwards.
// bNoGrow, the flow's wait flag (the item-message flag for items), opens a message that follows a
// key-wait message without the growing window, sound 11 and the delay. Nothing while the stage
// is closing.
int CmdMessage(cCharaBase* pChara, const cCommandData& command, int bNoGrow);
// "グラフィックの変更" (kind 25): the definition copy's graphic kind, number and row; the number
// also becomes the graphic id.
int CmdChangeGraphic(cCharaBase* pChara, const cCommandData& command);
// "基本アニメセットの変更" (kind 26).
int CmdChangeBaseAnimeSet(cCharaBase* pChara, const cCommandData& command);
// "アニメの実行" (kind 27): an overlay of animation parameter 0 at the front of the character's
// overlays, keyed by the current flow (0 without one).
int CmdRunAnime(cCharaBase* pChara, const cCommandData& command);
// "エフェクトの実行" (kind 28): effect 0 clears every effect; otherwise one effect sized in percent,
// waited for over the frames of its parts when asked.
int CmdEffect(cCharaBase* pChara, const cCommandData& command);
// "キャラエフェクトの実行" (kind 29) and "画面エフェクトの実行" (kind 30).
int CmdCharaEffect(cCharaBase* pChara, const cCommandData& command);
int CmdScreenEffect(cCharaBase* pChara, const cCommandData& command);
// "ピクチャーの表示" (kind 31): picture 0 clears every picture; otherwise the picture file is loaded
// into a surface of its own (a failure shows "%s 読み込み失敗！" and closes the program) and shown,
// waited for when asked and then removed with its surface.
int CmdShowPicture(cCharaBase* pChara, const cCommandData& command);
// "画面の色を変更" (kind 32).
int CmdScreenColor(cCharaBase* pChara, const cCommandData& command);
// "背景の変更" (kind 33): background layer n (from 1) shown, hidden or toggled.
int CmdBackground(cCharaBase* pChara, const cCommandData& command);

// "効果音の再生" (kind 34), on every step of its command: the sound-database sound of parameter 0
// (a 16-bit number), unless the command's sound only on screen byte is set and the character is
// off screen. Result 0.
int CmdPlaySE(cCharaBase* pChara, const cCommandData& command);
// "BGMの再生" (kind 35): the stage's music request (number, loop flag).
int CmdPlayBGM(cCharaBase* pChara, const cCommandData& command);
