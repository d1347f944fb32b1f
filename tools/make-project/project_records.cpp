/*
 * Fills the records of the generated project from constants: databases, system data, common
 * palette, world map and two stages. Small makers return finished values (animations, commands,
 * flows, characters, items, blocks), and the Build functions put them into tables at the numbers
 * the enums give. Those numbers are the links between the records: a hero command names an
 * animation or sound by its database index, and a placed block names its palette kind. A change of
 * order in one table therefore changes what other records refer to. The stages copy their kinds
 * out of g_CommonPalette, so it has to be filled before BuildStage runs.
 */
#include "project_records.h"

#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include "palette.h"
#include "project_layout.h"
#include "sheets.h"

namespace {

// ---- databases ----

// Animation-set numbers.
enum { ANIMESET_PLAIN = 0, ANIMESET_HERO, ANIMESET_WALKER, ANIMESET_FLYER, ANIMESET_COUNT };
// Animation numbers of Anime.dat.
enum { ANIME_NONE = 0, ANIME_ACTION, ANIME_SWING };
// Character-effect and screen-effect numbers.
enum { CHARAEFFECT_BLINK = 1, SCREFFECT_SHAKE = 1 };
// Index into m_Effect. The hero's shot and the enemies' contact hits refer to it, and
// BuildDatabase fills that entry.
enum { EFFECT_BURST = 1 };
enum { PICTURE_SIGN = 1 };
// Index into m_BmpCharaExc, a different table from the art::CHARA_ numbers. MakeGolem therefore
// has to change the graphic kind along with using it.
enum { CHARABMP_GOLEM = 1 };

// One step of an animation in the short form the tables below are written in; MakeAnime turns it
// into a cAnimeFrame.
struct FRAME {
  int nCell;
  int nTime;  // tenths of a second
};

// The frame list is cleared before filling, so the result holds exactly the frames passed in, in
// that order, whatever a new cAnime starts with.
cAnime MakeAnime(const char* szName, std::initializer_list<FRAME> frames) {
  cAnime a;
  a.m_strName = szName;
  a.m_Frames.clear();
  for (const FRAME& f : frames) {
    cAnimeFrame frame;
    frame.m_nCell = f.nCell;
    frame.m_nTime = f.nTime;
    a.m_Frames.push_back(frame);
  }
  return a;
}

// An animation set whose four poses stand, walk, fly and move while flying.
cAnimeSet MakeAnimeSet(const char* szName, std::initializer_list<FRAME> stand, std::initializer_list<FRAME> walk,
                       std::initializer_list<FRAME> fly, std::initializer_list<FRAME> flyMove) {
  cAnimeSet set;
  set.m_strName = szName;
  // The assignments below replace whole animations, names included. The pose names a new set comes
  // with are copied first and handed back to MakeAnime, so only the frames change.
  const std::string names[4] = {set.m_Animes[0].m_strName, set.m_Animes[1].m_strName, set.m_Animes[2].m_strName,
                                set.m_Animes[3].m_strName};
  set.m_Animes[0] = MakeAnime(names[0].c_str(), stand);
  set.m_Animes[1] = MakeAnime(names[1].c_str(), walk);
  set.m_Animes[2] = MakeAnime(names[2].c_str(), fly);
  set.m_Animes[3] = MakeAnime(names[3].c_str(), flyMove);
  return set;
}

// Works for any record type with m_strName and m_strFile; the other fields keep the values of a
// new T. Assigning the result replaces a whole table entry, so further fields have to be set after
// it.
template <class T>
T NamedFile(const char* szName, const char* szFile) {
  T e;
  e.m_strName = szName;
  e.m_strFile = szFile;
  return e;
}

// ---- definitions ----

cCommandData FullCommand(int nKind, std::initializer_list<int> params = {}) {
  // Builds a command of set 0. The parameter list may be shorter than the kind requires: resize
  // pads it with zeros to the count CommandParamCount gives, and would cut off surplus values.
  // Callers thus write only the leading parameters that matter, as the death sound does with a
  // single one.
  cCommandData c;
  c.m_nSet = 0;
  c.m_nKind = static_cast<signed char>(nKind);
  c.m_Params.assign(params.begin(), params.end());
  c.m_Params.resize(static_cast<std::size_t>(CommandParamCount(0, nKind)), 0);
  return c;
}

// Builds a command of set 1, which item records use. Callers pass the same CMD_ numbers as for
// FullCommand; the offset is subtracted first, and the parameter count has to be looked up with
// the reduced number because it belongs to set 1.
cCommandData ItemCommand(int nFullKind, std::initializer_list<int> params = {}) {
  const int nKind = nFullKind - ITEMCMD_FULL_OFFSET;
  cCommandData c;
  c.m_nSet = 1;
  c.m_nKind = static_cast<signed char>(nKind);
  c.m_Params.assign(params.begin(), params.end());
  c.m_Params.resize(static_cast<std::size_t>(CommandParamCount(1, nKind)), 0);
  return c;
}

// "ステータスの操作" on the taker or the game: nWhose 0 self, 2 system; nOp 1 add.
cCommandData AddToStatus(bool bItem, int nWhose, int nStatus, int nValue) {
  // The position in the list decides the meaning: index 3 is whose status, 4 which status, 5 the
  // operation and 7 the value. The coin's AddToStatus(true, 2, 3, 10) gives 2, 3, 1, 0, 10 from
  // index 3 on, which adds 10 to the system's status 3.
  std::initializer_list<int> p = {0, 0, 0, nWhose, nStatus, 1, 0, nValue, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  return bItem ? ItemCommand(CMD_STATUS, p) : FullCommand(CMD_STATUS, p);
}

// A movement command; speed in tenths of a pixel per frame, time in tenths of a second.
cCommandData Move(int nKind, int nDirection, int nSpeed, int nTime) {
  // Direction and speed go into a movement block made for this command, while the time goes on the
  // command itself. The numeric parameters stay zero. A speed of 25 with a time of 1 means 2.5
  // pixels a frame for 0.1 second.
  cCommandData c = FullCommand(nKind);
  c.m_pMove = std::make_shared<cEdMove>();
  c.m_pMove->m_nDirection = static_cast<signed char>(nDirection);
  c.m_pMove->m_nSpeed = static_cast<short>(nSpeed);
  c.m_nTime = static_cast<short>(nTime);
  return c;
}

// Direction codes of the movement block.
enum { DIR_FRONT = 0, DIR_LEFT = 2, DIR_RIGHT = 3, DIR_UP = 6, DIR_DOWN = 7 };
// Key-condition entries: 1 left, 2 right; 11 to 13 buttons 1 to 3.
enum { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_BUTTON1 = 11, KEY_BUTTON2 = 12, KEY_BUTTON3 = 13 };

// A flow started by a key: bHeld runs it on every frame the key is down, otherwise once per press.
// The key counts however long it has been held (a time window of 0 to 0 frames never matches).
cFlowData KeyFlow(int nKey, bool bHeld, std::initializer_list<cCommandData> commands) {
  // The trigger is set to always, so the single key condition alone decides when the flow starts.
  // nKey indexes m_Keys directly and must be one of the KEY_ numbers, whose gaps (2 to 11) follow
  // that table.
  cFlowData f = NewListFlow();
  f.m_nTrigger = FLOW_TRIGGER_ALWAYS;
  f.m_bKeyLevel = bHeld ? 1 : 0;
  cKeyCondData k;
  k.m_Keys[static_cast<std::size_t>(nKey)] = KEYCOND_PRESSED;
  k.m_bAnyTime = 1;
  f.m_KeyConds.push_back(k);
  f.m_Commands.assign(commands.begin(), commands.end());
  return f;
}

// Unlike KeyFlow this adds no key condition, so the trigger decides by itself. Computer characters
// and the stages' opening flows use it.
cFlowData TriggerFlow(int nTrigger, std::initializer_list<cCommandData> commands) {
  cFlowData f = NewListFlow();
  f.m_nTrigger = static_cast<signed char>(nTrigger);
  f.m_Commands.assign(commands.begin(), commands.end());
  return f;
}

// The palette's kinds, by index (entry 0 is the fixed default of each table).
enum { KIND_HERO = 1, KIND_BLOB, KIND_BAT, KIND_GHOST };
// These numbers and the character kinds above must follow the order of the push_back calls in
// BuildCommonPalette. Entry 0 is already there, so the first kind pushed gets index 1. Inserting a
// kind in the middle shifts the later ones, and the enum has to shift with them.
enum { KIND_COIN = 1, KIND_HEART, KIND_STAR, KIND_FLAG, KIND_KEY };

// The hero is driven by key flows alone: one each for left, right, jump, shot and sword. Walking
// runs while the key is held, the three buttons once per press. Stages do not link to this record
// but copy it through cStageBuilder::Hero.
cCharaData MakeHero() {
  cCharaData c;
  c.m_strName = "主人公";
  c.m_nFaction = CHARA_FACTION_PLAYER;
  c.m_nTeam = 0;
  c.m_nGraphicKind = 1;
  c.m_nGraphicNumber = art::CHARA_HERO;
  c.m_nAnimeSet = ANIMESET_HERO;
  c.m_nFacing = 1;
  c.m_bFixedFacing = 0;
  c.m_nMaxHP = 3;
  c.m_nActiveRange = 3;
  c.m_nCarriedItem = -1;
  // walking at 2.5 pixels a frame: a flow starts at most once a frame, so the step lasts 0.1 s
  // (a time of 0 would move in one of the frame's sub-steps only)
  c.m_Flows.push_back(KeyFlow(KEY_LEFT, true, {Move(CMD_MOVE_LINE, DIR_LEFT, 25, 1)}));
  c.m_Flows.push_back(KeyFlow(KEY_RIGHT, true, {Move(CMD_MOVE_LINE, DIR_RIGHT, 25, 1)}));
  // jump: the height follows how long the button is held, up to 9 half blocks
  cCommandData jump = FullCommand(CMD_JUMP, {1, 0, 9, 0, 0});
  jump.m_nTime = 3;
  jump.m_nSound = SOUND_JUMP;
  jump.m_bSoundOnScreen = 0;
  c.m_Flows.push_back(KeyFlow(KEY_BUTTON1, false, {jump}));
  cCommandData shot = FullCommand(CMD_SHOT);
  // FullCommand fills only the numeric parameters, so the shot block is created here before the
  // reference s is bound to it.
  shot.m_pShot = std::make_shared<cEdShot>();
  cEdShot& s = *shot.m_pShot;
  s.m_nShotCount = 1;
  s.m_nFormation = SHOT_FORM_STRAIGHT_A;
  s.m_nDirection = DIR_FRONT;
  s.m_nGraphic = art::SHOT_SPARK;
  s.m_nSpeed = 70;
  s.m_nPower = 1;
  s.m_nImpact = 2;
  s.m_bLimitedLife = 1;
  s.m_nLifeTime = 8;
  s.m_nHitEffect = EFFECT_BURST;
  shot.m_nTime = 3;
  shot.m_nSound = SOUND_SHOT;
  c.m_Flows.push_back(KeyFlow(KEY_BUTTON2, false, {shot}));
  // a swing of sword type 0; its time comes from the sword's frames
  cCommandData sword = FullCommand(CMD_SWORD);
  sword.m_pShot = std::make_shared<cEdShot>();
  sword.m_pShot->m_nShotCount = 1;
  sword.m_pShot->m_nOrbit = 0;
  sword.m_pShot->m_nPower = 2;
  sword.m_pShot->m_nImpact = 4;
  // Refers to the animation BuildDatabase appends to m_Anime, as m_nOrbit 0 above refers to its
  // m_SwordType[0].
  sword.m_nAnime = ANIME_SWING;
  c.m_Flows.push_back(KeyFlow(KEY_BUTTON3, false, {sword}));
  return c;
}

// A computer character of the enemy side that hurts on touch.
cCharaData MakeEnemy(const char* szName, int nGraphic, int nAnimeSet, int nHP, int nScore) {
  // Sets what the enemies have in common and adds no flows; each maker below adds its own
  // behaviour. nGraphic is read as a number of graphic kind 1, so a caller with another picture
  // source must change m_nGraphicKind afterwards. Team 1 keeps them apart from the hero's team 0.
  cCharaData c;
  c.m_strName = szName;
  c.m_nFaction = CHARA_FACTION_COMPUTER;
  c.m_nTeam = 1;
  c.m_nGraphicKind = 1;
  c.m_nGraphicNumber = static_cast<short>(nGraphic);
  c.m_nAnimeSet = static_cast<short>(nAnimeSet);
  c.m_bFixedFacing = 0;
  c.m_nMaxHP = nHP;
  c.m_nContactPower = 1;
  c.m_nContactImpact = 3;
  c.m_nScore = nScore;
  c.m_nDeathEffect = CHARAEFFECT_BLINK;
  c.m_nContactHitEffect = EFFECT_BURST;
  c.m_nCarriedItem = -1;
  return c;
}

// Walks forward at 0.8 pixels a frame in steps of one second. The always trigger starts the step
// again, so the walk goes on; the death flow plays the stomp sound.
cCharaData MakeBlob() {
  cCharaData c = MakeEnemy("まるいの", art::CHARA_BLOB, ANIMESET_WALKER, 1, 100);
  c.m_Flows.push_back(TriggerFlow(FLOW_TRIGGER_ALWAYS, {Move(CMD_MOVE_GROUND, DIR_FRONT, 8, 10)}));
  c.m_Flows.push_back(TriggerFlow(FLOW_TRIGGER_DEATH, {FullCommand(CMD_SOUND, {SOUND_STOMP})}));
  return c;
}

// Rises and sinks with the same speed and time, 1 pixel a frame for 0.8 second each way, so the
// two moves cancel out and the bat hovers around the place it was put.
cCharaData MakeBat() {
  cCharaData c = MakeEnemy("こうもり", art::CHARA_BAT, ANIMESET_FLYER, 1, 200);
  c.m_nFlying = 1;
  c.m_Flows.push_back(TriggerFlow(FLOW_TRIGGER_ALWAYS,
                                  {Move(CMD_MOVE_LINE, DIR_UP, 10, 8), Move(CMD_MOVE_LINE, DIR_DOWN, 10, 8)}));
  return c;
}

cCharaData MakeGhost() {
  cCharaData c = MakeEnemy("おばけ", art::CHARA_GHOST, ANIMESET_FLYER, 3, 300);
  c.m_nFlying = 1;
  c.m_nInvincible = 2;  // shots pass through
  cCommandData home = Move(CMD_MOVE_HOMING, DIR_FRONT, 6, 20);
  // Move has no argument for the radius, so it is set on the block Move has just made.
  home.m_pMove->m_nRadius = 30;
  c.m_Flows.push_back(TriggerFlow(FLOW_TRIGGER_ALWAYS, {home}));
  return c;
}

// The stone giant of the cavern, drawn from its own bitmap in 64 x 64 cells.
cCharaData MakeGolem() {
  // MakeEnemy assumes graphic kind 1. Kind 4 below makes the graphic number an index into
  // m_BmpCharaExc, where BuildDatabase puts the golem's bitmap; without that change the number 1
  // would pick a picture from the wrong table. The contact power is likewise raised from the
  // common 1 to 2.
  cCharaData c = MakeEnemy("ゴーレム", CHARABMP_GOLEM, ANIMESET_WALKER, 5, 1000);
  c.m_nGraphicKind = 4;
  c.m_nContactPower = 2;
  c.m_Flows.push_back(TriggerFlow(FLOW_TRIGGER_ALWAYS, {Move(CMD_MOVE_GROUND, DIR_FRONT, 5, 20)}));
  // the cave shakes when it falls
  c.m_Flows.push_back(TriggerFlow(FLOW_TRIGGER_DEATH, {FullCommand(CMD_SCREEN_EFFECT, {SCREFFECT_SHAKE, 0, 0})}));
  return c;
}

// The commands should come from ItemCommand, as items use command set 1. The flag and the key pass
// 0 for nSound, the other items a sound number.
cItemData MakeItem(const char* szName, int nGraphic, int nSound, std::initializer_list<cCommandData> commands) {
  cItemData i;
  i.m_strName = szName;
  i.m_nGraphicKind = 2;
  i.m_nGraphicNumber = static_cast<short>(nGraphic);
  i.m_nTakeMode = ITEM_TAKE_ONCE;
  i.m_nSound = static_cast<short>(nSound);
  i.m_Commands.assign(commands.begin(), commands.end());
  return i;
}

// nGraphic is also the block's palette index, because BuildCommonPalette passes the same number
// for both. nHit is 0 for water, 2 for spikes and 1 for the other blocks.
cBlockData MakeBlock(const char* szName, int nGraphic, int nHit) {
  cBlockData b;
  b.m_strName = szName;
  b.m_nGraphicKind = 0;
  b.m_nGraphicNumber = static_cast<short>(nGraphic);
  b.m_nHitKind = static_cast<unsigned char>(nHit);
  return b;
}

// A placed record that takes every field group from a kind of the common palette (1) or the stage (2).
template <class T>
T Placed(const T& kind, int nSelector, int nIndex, int x, int y) {
  // The record is a full copy of the kind and is then marked as inheriting. The flag list keeps
  // the length it has in the kind and is set to 1 throughout. nIndex must be the kind's place in
  // the palette nSelector names, or the copy and the link would disagree. The position is written
  // last, since the copy brings the kind's own along.
  T t = kind;
  t.m_nInheritSelector = static_cast<signed char>(nSelector);
  t.m_nInheritIndex = static_cast<short>(nIndex);
  t.m_InheritFlags.assign(t.m_InheritFlags.size(), 1);
  t.m_nX = static_cast<short>(x);
  t.m_nY = static_cast<short>(y);
  return t;
}

// ---- stages ----

class cStageBuilder {
 public:
  // Keeps references only, so the stage and the palette must outlive the builder. Positions are
  // counted in blocks from the top left, and kinds are looked up by palette number, which must
  // already exist.
  cStageBuilder(cStageData& stage, const cCommonPalette& palette) : m_stage(stage), m_palette(palette) {}

  void Block(int nKind, int x, int y) {
    m_stage.m_vBlocks.push_back(Placed(m_palette.m_vBlockKinds.At(nKind), INHERIT_COMMON_PALETTE, nKind, x, y));
  }
  // Both ends belong to the row: 9 to 13 places five blocks. If x1 is smaller than x0, nothing is
  // placed.
  void BlockRow(int nKind, int x0, int x1, int y) {
    for (int x = x0; x <= x1; ++x) Block(nKind, x, y);
  }
  void Item(int nKind, int x, int y) {
    m_stage.m_vItems.push_back(Placed(m_palette.m_vItemKinds.At(nKind), INHERIT_COMMON_PALETTE, nKind, x, y));
  }
  void ItemRow(int nKind, int x0, int x1, int y) {
    for (int x = x0; x <= x1; ++x) Item(nKind, x, y);
  }
  void Chara(int nKind, int x, int y) {
    m_stage.m_vCharas.push_back(Placed(m_palette.m_vCharaKinds.At(nKind), INHERIT_COMMON_PALETTE, nKind, x, y));
  }
  // The hero, a copy of the palette's (it does not inherit), with the stage's own extra flows.
  void Hero(int x, int y, std::initializer_list<cFlowData> extra) {
    // The extra flows go in front of the palette's key flows. As this is a plain copy, a later
    // change to the palette's hero does not reach a stage already built.
    cCharaData hero = m_palette.m_vCharaKinds.At(KIND_HERO);
    hero.m_nX = static_cast<short>(x);
    hero.m_nY = static_cast<short>(y);
    hero.m_Flows.insert(hero.m_Flows.begin(), extra.begin(), extra.end());
    m_stage.m_vCharas.push_back(hero);
  }

 private:
  cStageData& m_stage;
  const cCommonPalette& m_palette;
};

// Has to be the first call for a stage, because ClearToDefaults wipes what was set before. The
// time limit is switched on here, but its length, the music and the backgrounds are left to the
// caller.
void SetStageFrame(cStageData& s, int nWidth, const char* szText) {
  s.ClearToDefaults();
  s.m_strText = szText;
  s.m_nWidth = nWidth;
  s.m_nHeight = 15;
  // Pixel sizes follow from 32-pixel blocks: a width of 60 gives 1920 pixels, and the 15 rows give
  // 480, one screen high.
  s.m_nPixelWidth = nWidth * 32;
  s.m_nPixelHeight = 15 * 32;
  s.m_bScrollMinX = s.m_bScrollMaxX = s.m_bScrollMinY = s.m_bScrollMaxY = 1;
  s.m_nScrollMinX = 0;
  // The scroll limits are block numbers that include the last column and row, hence the minus one:
  // a 60-wide stage ends at 59 and its 15 rows at 14.
  s.m_nScrollMaxX = nWidth - 1;
  s.m_nScrollMinY = 0;
  s.m_nScrollMaxY = 14;
  s.m_bTimeLimit = 1;
  s.m_nTimeWarning = 30;
  s.m_bBgmLoop = 1;
  s.m_bStartPicture1 = 1;
  s.m_bStartPicture2 = 1;
  s.m_vResultItems.assign(kResultItemCount, 0);
  s.m_vResultItems[0] = s.m_vResultItems[1] = s.m_vResultItems[2] = 1;
  // Drops the default backgrounds, so that those the stage pushes are the only ones and start at
  // index 0.
  s.m_vBackgrounds.clear();
}

cBackgroundData Background(const char* szFile, double dSpeedX, bool bAutoX) {
  cBackgroundData b;
  b.m_strFile = szFile;
  b.m_bColorFill = 0;
  b.m_dSpeedX = dSpeedX;
  b.m_dSpeedY = 0.0;
  b.m_bAutoX = bAutoX ? 1 : 0;
  return b;
}

void BuildMeadow(cStageData& s, const cCommonPalette& palette) {
  SetStageFrame(s, 60, "はらっぱ: コインを あつめて はたまで すすもう");
  s.m_nTimeLimit = 300;
  s.m_nBgm = BGM_MIDI;
  s.m_vBackgrounds.push_back(Background(kHillsFile, 0.25, false));
  s.m_vBackgrounds.push_back(Background(kCloudsFile, 0.3, true));

  cStageBuilder b(s, palette);
  // ground with two gaps, the second over spikes
  for (int x = 0; x < 60; ++x) {
    // Columns 20 to 21 and 38 to 40 get neither grass nor dirt. The first gap stays open to the
    // bottom; the row of spikes placed after the loop closes the second at row 14 and must cover
    // the same columns.
    if ((x >= 20 && x <= 21) || (x >= 38 && x <= 40)) continue;
    b.Block(art::BLOCK_GRASS, x, 13);
    b.Block(art::BLOCK_DIRT, x, 14);
  }
  b.BlockRow(art::BLOCK_SPIKES, 38, 40, 14);
  // a brick ledge with a bonus block, stone steps, clouds and a spring
  b.BlockRow(art::BLOCK_BRICK, 9, 13, 9);
  b.Block(art::BLOCK_BONUS, 11, 9);
  // Each pass starts one column further right and one row higher: 30 to 33 on row 12, 31 to 33 on
  // row 11, 32 to 33 on row 10, then 33 alone on row 9. The heart at (33, 8) lies on top of the
  // last step.
  for (int i = 0; i < 4; ++i) b.BlockRow(art::BLOCK_STONE, 30 + i, 33, 12 - i);
  b.BlockRow(art::BLOCK_CLOUD, 43, 46, 8);
  b.Block(art::BLOCK_SPRING, 42, 12);
  b.BlockRow(art::BLOCK_PLANK, 50, 53, 10);

  // Things resting on something have the row number just above it: coins on row 8 over the ledge
  // on row 9, coins on row 7 over the clouds on row 8, and the flag and the walkers on row 12 over
  // the grass on row 13. Moving a platform means moving what lies on it.
  b.ItemRow(KIND_COIN, 9, 13, 8);
  b.ItemRow(KIND_COIN, 19, 22, 10);
  b.ItemRow(KIND_COIN, 43, 46, 7);
  b.Item(KIND_HEART, 33, 8);
  b.Item(KIND_STAR, 51, 9);
  b.Item(KIND_FLAG, 57, 12);

  // a sign at the start: the picture shows for two seconds before play
  cCommandData sign = FullCommand(CMD_PICTURE, {PICTURE_SIGN, 0, 0, 0, 0, 0, 1, 100, 2, 20, 0});
  sign.m_bAlongside = 1;
  b.Hero(2, 12, {TriggerFlow(FLOW_TRIGGER_BEFORE_STAGE, {sign})});
  b.Chara(KIND_BLOB, 16, 12);
  b.Chara(KIND_BLOB, 35, 12);
  b.Chara(KIND_BLOB, 49, 12);
  b.Chara(KIND_BAT, 26, 8);
}

void BuildCavern(cStageData& s, const cCommonPalette& palette) {
  SetStageFrame(s, 40, "どうくつ: かぎを とれば ゲームクリア");
  s.m_nTimeLimit = 200;
  s.m_nBgm = BGM_OGG;
  s.m_vBackgrounds.push_back(Background(kCaveFile, 0.5, false));

  // the golem is a kind of this stage's own palette
  s.m_vCharaKinds.push_back(MakeGolem());
  // The index is taken from the size after the push, so it is right whatever entries the stage's
  // palette starts with.
  const int nGolemKind = static_cast<int>(s.m_vCharaKinds.size()) - 1;

  cStageBuilder b(s, palette);
  b.BlockRow(art::BLOCK_CAVE_ROCK, 0, 39, 0);
  for (int x = 0; x < 40; ++x) {
    // Columns 17 to 19 have water on row 14 and no floor on row 13, which makes a pool. The planks
    // from 16 to 20 on row 10 reach one block past it on either side.
    if (x >= 17 && x <= 19) {
      b.Block(art::BLOCK_WATER, x, 14);
      continue;
    }
    b.Block(art::BLOCK_CAVE_FLOOR, x, 13);
    b.Block(art::BLOCK_CAVE_ROCK, x, 14);
  }
  b.BlockRow(art::BLOCK_ICE, 8, 11, 10);
  b.BlockRow(art::BLOCK_PLANK, 16, 20, 10);
  b.BlockRow(art::BLOCK_CAVE_ROCK, 26, 28, 9);
  b.Block(art::BLOCK_BONUS, 27, 5);

  b.ItemRow(KIND_COIN, 8, 11, 9);
  b.ItemRow(KIND_COIN, 16, 20, 9);
  b.Item(KIND_HEART, 27, 8);
  b.Item(KIND_KEY, 37, 12);

  cCommandData intro = FullCommand(CMD_MESSAGE, {0, 0, 0, 0, 0, 1, 2, 30, 0, 0});
  intro.m_strText = "どうくつを ぬけて かぎを とろう！";
  intro.m_bAlongside = 1;
  b.Hero(2, 12, {TriggerFlow(FLOW_TRIGGER_BEFORE_STAGE, {intro})});
  b.Chara(KIND_BAT, 13, 6);
  b.Chara(KIND_BAT, 22, 5);
  b.Chara(KIND_GHOST, 30, 6);
  // The builder's Chara looks kinds up in the common palette, so the golem is placed by hand with
  // the stage's own palette as its source. Selector and index must both point to that palette.
  s.m_vCharas.push_back(Placed(s.m_vCharaKinds.At(nGolemKind), INHERIT_STAGE, nGolemKind, 33, 11));
}

}  // namespace

// SetDefault comes first and the rest is written over it. Tables with a variable number of entries
// are resized or appended to; the others are indexed directly and depend on SetDefault having made
// the entries used here.
void BuildDatabase(cDatabase& db) {
  db.SetDefault();

  db.m_AnimeSet.resize(ANIMESET_COUNT);
  // The poses come in the order stand, walk, fly, move while flying. Frame times are tenths of a
  // second: the hero's two walking frames make a cycle of 0.2 second, the walkers' one of 0.4
  // second.
  db.m_AnimeSet[ANIMESET_HERO] = MakeAnimeSet("主人公", {{art::CELL_STAND, 10}}, {{art::CELL_WALK1, 1}, {art::CELL_WALK2, 1}},
                                              {{art::CELL_AIR, 10}}, {{art::CELL_AIR, 10}});
  db.m_AnimeSet[ANIMESET_WALKER] = MakeAnimeSet("あるく", {{art::CELL_STAND, 10}}, {{art::CELL_WALK1, 2}, {art::CELL_WALK2, 2}},
                                                {{art::CELL_AIR, 10}}, {{art::CELL_WALK1, 2}, {art::CELL_WALK2, 2}});
  // The same two frames serve all four poses, so a flyer keeps flapping whichever pose is chosen.
  db.m_AnimeSet[ANIMESET_FLYER] = MakeAnimeSet("とぶ", {{art::CELL_WALK1, 1}, {art::CELL_WALK2, 1}},
                                               {{art::CELL_WALK1, 1}, {art::CELL_WALK2, 1}},
                                               {{art::CELL_WALK1, 1}, {art::CELL_WALK2, 1}},
                                               {{art::CELL_WALK1, 1}, {art::CELL_WALK2, 1}});

  cAnime swing = MakeAnime("ふりおろし", {{art::CELL_AIR, 2}, {art::CELL_STAND, 1}});
  swing.m_Frames[0].m_bActionMark = 1;
  // The hero's sword expects this animation at ANIME_SWING, which is 2. The append lands there
  // only if m_Anime holds exactly entries 0 and 1 at this point, so nothing may be pushed before
  // it.
  db.m_Anime.push_back(swing);

  db.m_BmpCharaExc[CHARABMP_GOLEM] = NamedFile<cBmpCharaExc>("ゴーレム", kGolemFile);
  db.m_BmpCharaExc[CHARABMP_GOLEM].m_bBigCell = 1;
  // A unit is 32 pixels, so 2 gives the golem's 64 x 64 cells; its 512 x 128 bitmap holds eight by
  // two of them.
  db.m_BmpCharaExc[CHARABMP_GOLEM].m_nCellUnits = 2;

  cSwordType& sword = db.m_SwordType[0];
  sword.m_strName = "ブレード";
  sword.m_strFile = kBladeLeftFile;
  sword.m_strFile2 = kBladeRightFile;
  sword.m_Frames.clear();
  for (int f = 0; f < 3; ++f) {
    cSwordFrame frame;
    frame.m_nOffsetX = -24;
    frame.m_nOffsetY = 0;
    frame.m_nPosition = 0;
    // The three source cells start at x = 0, 32 and 64 and use up the 96 x 32 blade bitmaps.
    // Another frame would need wider pictures.
    frame.m_nSrcX = 32 * f;
    frame.m_nSrcY = 0;
    frame.m_nWidth = 32;
    frame.m_nHeight = 32;
    frame.m_nTime = 1;
    sword.m_Frames.push_back(frame);
  }

  cEffectInfo& burst = db.m_Effect[EFFECT_BURST];
  // burst is a reference, so this replaces the database entry itself. The parts must be pushed
  // afterwards or they would be lost; the four cells match a bitmap 128 pixels wide.
  burst = NamedFile<cEffectInfo>("ばくはつ", kBurstFile);
  for (int cell = 0; cell < 4; ++cell) {
    cEffectPart part;
    part.m_nCell = cell;
    part.m_nTime = 1;
    burst.m_Parts.push_back(part);
  }

  // Used when an enemy made by MakeEnemy dies and when the star is taken.
  cCharaEffectInfo& blink = db.m_CharaEffect[CHARAEFFECT_BLINK];
  blink.m_strName = "てんめつ";
  blink.m_nKind = 6;
  blink.m_nParam[0] = 10;
  blink.m_nParam[1] = 2;

  cScrEffectInfo& shake = db.m_ScrEffect[SCREFFECT_SHAKE];
  shake.m_strName = "ゆれ";
  shake.m_nKind = 2;
  shake.m_nParam[0] = 5;
  shake.m_nParam[1] = 4;
  shake.m_nParam[2] = 2;

  db.m_Picture[PICTURE_SIGN] = NamedFile<cPictureInfo>("かんばん", kSignFile);

  // The counts include entry 0, which is not filled here: a size of 5 leaves 1 to 4 for the named
  // sounds. The music table below works the same way with 1 and 2.
  db.m_Sound.resize(SOUND_COUNT);
  db.m_Sound[SOUND_COIN] = NamedFile<cSoundInfo>("コイン", kCoinSoundFile);
  db.m_Sound[SOUND_JUMP] = NamedFile<cSoundInfo>("ジャンプ", kJumpSoundFile);
  db.m_Sound[SOUND_SHOT] = NamedFile<cSoundInfo>("ショット", kShotSoundFile);
  db.m_Sound[SOUND_STOMP] = NamedFile<cSoundInfo>("ふみつけ", kStompSoundFile);

  db.m_Bgm.resize(BGM_COUNT);
  db.m_Bgm[BGM_MIDI] = NamedFile<cBgmInfo>("はらっぱ", kMidiTuneFile);
  db.m_Bgm[BGM_OGG] = NamedFile<cBgmInfo>("ランタン", kOggTuneFile);
}

void BuildSystemData(cSystemData& sd) {
  sd.SetDefault();
  sd.m_strTitle = "サンプルプロジェクト";
  sd.m_nChallengeStages = kChallengeStages;
  sd.m_bAllChallengeOpen = 1;
  // the transparent colour is entry 0 of the palette
  const RGB8 key = ProjectPalette()[pal::kKey];
  // The key colour is read from the project palette instead of being written out, so a change to
  // that palette entry carries over to the system data.
  sd.m_byTransR = key.r;
  sd.m_byTransG = key.g;
  sd.m_byTransB = key.b;
  // Replaces the whole list; a sound's place in kSystemSoundFiles is its number, so that table
  // must keep its order.
  sd.m_SystemSounds.assign(std::begin(kSystemSoundFiles), std::end(kSystemSoundFiles));
  sd.m_SceneBgm = {BGM_OGG, BGM_MIDI, BGM_MIDI, BGM_OGG};
  static const char* const kOptionLabels[] = {"わくのいろ", "BGM", "こうかおん", "ランキング登録", "ランキング登録名", "もどる"};
  // Stops at the shorter of the menu and the label list, so neither is overrun; menu entries
  // beyond the six labels would keep their default text.
  for (std::size_t i = 0; i < sd.m_OptionMenu.size() && i < std::size(kOptionLabels); ++i) {
    sd.m_OptionMenu[i].m_strLabel = kOptionLabels[i];
  }
  // System.ini defaults: Direct3D in a window, the desktop's depth
  sd.m_IniKeys.At(0).SetNumber("Direct3D", 1);
  sd.m_IniKeys.At(1).SetNumber("WindowMode", 1);
  sd.m_IniKeys.At(2).SetNumber("Bpp", 0);
  sd.m_IniKeys.At(3).SetNumber("VSync", 2);
  sd.m_IniKeys.At(4).SetNumber("ShowFps", 0);
  sd.m_IniKeys.At(5).SetText("FreeStage", "");
}

// Starts from a fresh palette, so a second call does not append the kinds twice.
void BuildCommonPalette(cCommonPalette& palette) {
  palette = cCommonPalette();
  struct BLOCKKIND {
    const char* szName;
    int nHit;
  };
  // The row number is the art::BLOCK_ number, and the empty first row only keeps that match, as
  // the loop starts at 1. A new block number needs a row at the same place; a missing row at the
  // end would have a null name.
  static const BLOCKKIND kBlocks[art::BLOCK_COUNT] = {
      {"", 0},           {"くさ", 1},   {"つち", 1},       {"れんが", 1}, {"いし", 1},    {"はてな", 1},
      {"とげ", 2},       {"くも", 1},   {"いた", 1},       {"いわ", 1},   {"いわゆか", 1}, {"みず", 0},
      {"からっぽ", 1},   {"こおり", 1}, {"ばね", 1},
  };
  for (int n = 1; n < art::BLOCK_COUNT; ++n) {
    palette.m_vBlockKinds.push_back(MakeBlock(kBlocks[n].szName, n, kBlocks[n].nHit));
  }
  // References to the block kinds are taken only after the last block has been pushed, because a
  // push_back may move the vector's elements and leave earlier references dangling.
  cBlockData& bonus = palette.m_vBlockKinds[art::BLOCK_BONUS];
  bonus.m_nItemSelector = 1;  // hands out the palette's coin
  bonus.m_nItemIndex = KIND_COIN;
  cBlockData& spring = palette.m_vBlockKinds[art::BLOCK_SPRING];
  spring.m_nFloorEffect = 1;  // jump
  spring.m_nEffectValue = 12;
  palette.m_vBlockKinds[art::BLOCK_WATER].m_nFront = 1;

  palette.m_vCharaKinds.push_back(MakeHero());
  palette.m_vCharaKinds.push_back(MakeBlob());
  palette.m_vCharaKinds.push_back(MakeBat());
  palette.m_vCharaKinds.push_back(MakeGhost());

  // The coin adds 10 and the star 100 to the system's status 3, while the heart adds 1 to status 1
  // of whoever takes it.
  palette.m_vItemKinds.push_back(MakeItem("コイン", art::ITEM_COIN, SOUND_COIN, {AddToStatus(true, 2, 3, 10)}));
  palette.m_vItemKinds.push_back(MakeItem("ハート", art::ITEM_HEART, SOUND_COIN, {AddToStatus(true, 0, 1, 1)}));
  palette.m_vItemKinds.push_back(MakeItem("ほし", art::ITEM_STAR, SOUND_COIN,
                                          {AddToStatus(true, 2, 3, 100), ItemCommand(CMD_CHARA_EFFECT, {CHARAEFFECT_BLINK, 0, 0})}));
  palette.m_vItemKinds.push_back(MakeItem("はた", art::ITEM_FLAG, 0, {ItemCommand(CMD_STAGE_CLEAR, {0, 0, 0, 0, 0})}));
  // Differs from the flag's command in its first parameter, 2 instead of 0: the flag ends the
  // stage, and the key, as the cavern's text says, clears the game.
  palette.m_vItemKinds.push_back(MakeItem("かぎ", art::ITEM_KEY, 0, {ItemCommand(CMD_STAGE_CLEAR, {2, 0, 0, 0, 0})}));
}

void BuildWorldMap(cWorldMapData& map) {
  map.SetDefault();
  map.m_strName = "サンプルワールド";
  map.m_nBackColour = pal::Water(2);
  map.m_bBackScroll = 1;
  map.m_strBackFile = kWorldBackFile;
  static const char* const kChipLabels[art::CHIP_COUNT] = {"うみ", "やま", "もり", "いわ", "がけ",
                                                           "くさはら", "みち", "すなはま", "はし", "はなばたけ"};
  for (int i = 0; i < art::CHIP_COUNT; ++i) {
    cWorldChip& chip = map.m_Chips.At(i);
    chip.m_nPicture = i;
    // Chips numbered below CHIP_GRASS block the way: sea, mountain, forest, rock and cliff. A new
    // impassable chip has to be numbered before the grass, a walkable one from the grass on.
    chip.m_bBlocked = i < art::CHIP_GRASS ? 1 : 0;
    chip.m_strLabel = kChipLabels[i];
  }
  // Must come before the first use of set, which finds a cell as x + (y << m_nPitchShift). A grid
  // row is thus a power of two long and can be wider than the 20 columns: with a shift of 5, cell
  // (3, 5) would be 3 + 160 = 163.
  map.SetSize(20, 15);
  auto set = [&map](int x, int y, int chip) { map.m_Grid.At(x + (y << map.m_nPitchShift)) = chip; };
  // an island in the sea: a beach, grass, a forest and mountains to the north, a path across
  for (int y = 3; y <= 11; ++y) {
    for (int x = 2; x <= 17; ++x) {
      const bool bEdge = y == 3 || y == 11 || x == 2 || x == 17;
      set(x, y, bEdge ? art::CHIP_SAND : art::CHIP_GRASS);
    }
  }
  // Columns divisible by 3 (6, 9, 12, 15) become mountains and the rest forest, written over the
  // grass laid before.
  for (int x = 4; x <= 15; ++x) set(x, 4, x % 3 == 0 ? art::CHIP_MOUNTAIN : art::CHIP_FOREST);
  for (int x = 5; x <= 14; ++x) set(x, 10, x % 2 ? art::CHIP_FLOWERS : art::CHIP_GRASS);
  set(16, 9, art::CHIP_ROCK);
  set(3, 5, art::CHIP_CLIFF);
  // Later writes win, so the path has to be laid before the stream. The stream then takes column
  // 10 from row 3 to 11 and puts a bridge instead of sea on row 7, which keeps the path unbroken.
  for (int x = 3; x <= 14; ++x) set(x, 7, art::CHIP_PATH);
  // a stream splits the island; the path crosses it on a bridge
  for (int y = 3; y <= 11; ++y) set(10, y, y == 7 ? art::CHIP_BRIDGE : art::CHIP_SEA);
  // The start and both map points lie on the path in row 7: start at column 4, meadow at 7, bridge
  // at 10, cavern at 13. If the path moves, these must move too.
  map.m_nStartX = 4;
  map.m_nStartY = 7;

  auto point = [](int x, int y, const char* szName) {
    cWorldEvent e;
    e.m_nX = x;
    e.m_nY = y;
    e.m_strName = szName;
    e.m_Items.clear();
    return e;
  };
  // nStage is the number other items refer to through m_nNeedStage. szFile is the stage name
  // without its number suffix.
  auto stageItem = [](int nSymbol, int nStage, const char* szCaption, const char* szFile) {
    cWorldEventItem i;
    i.m_nKind = cWorldEventItem::kStage;
    i.m_nSymbol = nSymbol;
    i.m_nStage = nStage;
    i.m_bReplayable = 1;
    i.m_nAfterClear = cWorldEventItem::kAfterNothing;
    i.m_strCaption = szCaption;
    i.m_strStageFile = szFile;
    return i;
  };
  map.m_Events.clear();
  cWorldEvent meadow = point(7, 7, "はらっぱ");
  meadow.m_Items.push_back(stageItem(art::POINT_FLAG, 1, "はらっぱ", kStage1Name));
  map.m_Events.push_back(meadow);
  // the cavern opens once the meadow is cleared; until then it is a wall
  cWorldEvent cavern = point(13, 7, "どうくつ");
  cWorldEventItem cave = stageItem(art::POINT_CAVE, 2, "どうくつ", kStage2Name);
  // The 1 is the stage number given to the meadow's item above, and the two must stay equal.
  cave.m_nNeedStage = 1;
  cavern.m_Items.push_back(cave);
  cWorldEventItem wall;
  wall.m_nKind = cWorldEventItem::kWall;
  wall.m_nSymbol = art::POINT_TOWER;
  cavern.m_Items.push_back(wall);
  // push_back stores a copy, so the event is added only once both its items are in place.
  map.m_Events.push_back(cavern);
}

// Any number other than 1 builds the cavern. Kinds are looked up in g_CommonPalette by number, so
// an unfilled palette would not have them.
void BuildStage(int nStage, cStageData& stage) {
  if (nStage == 1) {
    BuildMeadow(stage, g_CommonPalette);
  } else {
    BuildCavern(stage, g_CommonPalette);
  }
}

// Returns a string literal, which the caller must not free. The five values repeat the defaults
// BuildSystemData sets, so a change to one belongs in both places.
const char* SystemIniText() {
  return "/ Screen and start options of the sample project\n"
         "Direct3D=1\n"
         "WindowMode=1\n"
         "Bpp=0\n"
         "VSync=2\n"
         "ShowFps=0\n"
         "Exit\n";
}
