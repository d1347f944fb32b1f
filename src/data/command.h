// Commands: the steps of a character's flows and the effects of an item definition.
//
// A command is a kind (of the full set of 37 kinds, or, when its set byte is non-zero, of the item
// set of 22 kinds), integer parameters whose count the kind fixes, a text, timing and sound
// settings, and for the kinds that need them a movement block, a launch block and nested flows.
// A command owns its blocks alone: every copy of a command copies them.
//
// File form, after the record part (8 fields, 12 bytes, and the text):
//   int32 1 and the movement block, or int32 0
//   int32 1 and the launch block, or int32 0
//   int32 count of nested flows, then the flows
//   int32 count of parameters, then the parameters (int32 each)
#pragma once
#include <memory>
#include <string>
#include "base/checked_array.h"
#include "data/deep_ptr.h"
#include "data/edit_move.h"
#include "data/edit_shot.h"
#include "data/record.h"

class cFlowData;

// Kinds of the full set (character flows).
enum {
  CMD_NONE = 0,
  CMD_WAIT = 1,             // "ウエイト"
  CMD_MOVE_LINE = 2,        // "直線移動"
  CMD_MOVE_GROUND = 3,      // "地上折り返し移動"
  CMD_MOVE_CIRCLE = 4,      // "円移動"
  CMD_MOVE_RUSH = 5,        // "突撃移動"
  CMD_MOVE_HOMING = 6,      // "誘導移動"
  CMD_MOVE_AVOID = 7,       // "画面外回避移動"
  CMD_MOVE_CANCEL = 8,      // "移動の無効化"
  CMD_TURN = 9,             // "向き変更"
  CMD_JUMP = 10,            // "ジャンプ"
  CMD_SHOT = 11,            // "ショット"
  CMD_SWORD = 12,           // "ソード"
  CMD_SUMMON_BLOCK = 13,    // "ブロック召喚"
  CMD_SUMMON_CHARA = 14,    // "キャラ召喚"
  CMD_SUMMON_ITEM = 15,     // "アイテム召喚"
  CMD_FLOW = 16,            // "フローの操作"
  CMD_STAGE_CLEAR = 17,     // "ステージクリア"
  CMD_GAME_WAIT = 18,       // "ゲームウエイト"
  CMD_MESSAGE = 19,         // "メッセージ"
  CMD_WARP = 20,            // "ワープ"
  CMD_TARGET = 21,          // "ターゲットの設定"
  CMD_STATUS = 22,          // "ステータスの操作"
  CMD_STATUS2 = 23,         // "ステータスの操作2"
  CMD_GET_ITEM = 24,        // "アイテムの取得"
  CMD_GRAPHIC = 25,         // "グラフィックの変更"
  CMD_ANIMESET = 26,        // "基本アニメセットの変更"
  CMD_ANIME = 27,           // "アニメの実行"
  CMD_EFFECT = 28,          // "エフェクトの実行"
  CMD_CHARA_EFFECT = 29,    // "キャラエフェクトの実行"
  CMD_SCREEN_EFFECT = 30,   // "画面エフェクトの実行"
  CMD_PICTURE = 31,         // "ピクチャーの表示"
  CMD_SCREEN_COLOUR = 32,   // "画面の色を変更"
  CMD_BACKGROUND = 33,      // "背景の変更"
  CMD_SOUND = 34,           // "効果音の再生"
  CMD_BGM = 35,             // "BGMの再生"
  CMD_CODE = 36,            // "コードの実行"
  CMD_COUNT = 37,
};

// Kinds of the item set: 0 none, 1 its own kind, k >= 2 the full kind k + 15.
enum {
  ITEMCMD_NONE = 0,
  ITEMCMD_CHANGE_FLOW = 1,  // "フローの変更"
  ITEMCMD_COUNT = 22,
  ITEMCMD_FULL_OFFSET = 15,
};

// One entry of a command table.
struct COMMANDINFO {
  const char* strName;  // the kind's name as the editor shows it
  int nParamCount;
};

extern const COMMANDINFO g_CommandInfo[CMD_COUNT];
extern const COMMANDINFO g_ItemCommandInfo[ITEMCMD_COUNT];

// The parameter count of a kind in the table of its set; 0 for a kind outside the table.
int CommandParamCount(int nSet, int nKind);
// The full-set number of a kind: the kind itself in the full set; k + 15 for an item kind k >= 2;
// -1 for item kinds 0 and 1 and for a kind outside either table.
int FullCommandKind(int nSet, int nKind);

class cCommandData : public cRecord {
 public:
  // The state of Clear, no parameters, no nested flows.
  cCommandData();
  // Copies are deep (cDeepPtr): new blocks with the same contents, the nested flows element by
  // element. Defaulted in command.cpp, where cFlowData is complete.
  cCommandData(const cCommandData& src);
  cCommandData& operator=(const cCommandData& src);
  cCommandData(cCommandData&& src) noexcept;
  cCommandData& operator=(cCommandData&& src) noexcept;
  ~cCommandData() override;

  void SetVersionLayout(int nVersion) override;
  // The generic load, the blocks, the nested flows and the parameters; the migrations of older
  // versions; the removal of marked nested flows outside test play; Validate.
  void Load(cRecordReader& r) override;
  // Validate, the generic save, then the four tables.
  void Save(cRecordWriter& w) override;
  void ValidateRecord() override { Validate(); }
  void DescribeTables(cRecordVisitor& v) override;

  // ClearFields, both blocks dropped, sound only on screen 1.
  void Clear();
  // Fits the parameter count to the kind and the database indices to the project databases;
  // validates the nested flows.
  void Validate();
  // Fits the indices into the palette and stage kind lists (KindRefs()); the nested flows too.
  void ValidateRefs();

  // The blocks as the commands read them: a command stored without its block reads as the
  // block's defaults.
  const cEdMove& Move() const;
  const cEdShot& Shot() const;

  signed char m_nSet = 0;            // 0 the full set, else the item set
  signed char m_nKind = 0;           // CMD_* or ITEMCMD_* by m_nSet
  std::string m_strText;             // "メッセージ": the message; "コードの実行": the program
  short m_nTime = 0;                 // tenths of a second, base
  short m_nTimeStep = 0;
  signed char m_bAlongside = 0;      // the flow goes on without waiting for the command
  short m_nSound = 0;                // index into the sound table
  signed char m_bSoundOnScreen = 1;  // the sound plays only while the character is on screen
  short m_nAnime = 0;                // index into the animation table; 0 none

  cArray<int> m_Params;
  cDeepPtr<cEdMove> m_pMove;  // kinds 2 to 7 and 20
  cDeepPtr<cEdShot> m_pShot;  // kinds 11 to 15
  cArray<cFlowData> m_Flows;  // item kind "フローの変更"

 private:
  // The migrations from format version v.
  void Migrate(int v);
  void GrowParams(std::size_t n);
  int& Param(std::size_t i) { return m_Params.At(static_cast<int>(i)); }
};

// dst gets a new block equal to src's, or null when src is null.
std::shared_ptr<cEdMove>& CloneEdMove(std::shared_ptr<cEdMove>& dst, const cDeepPtr<cEdMove>& src);
std::shared_ptr<cEdShot>& CloneEdShot(std::shared_ptr<cEdShot>& dst, const cDeepPtr<cEdShot>& src);

// Reads a command table: an int32 count n, then the list emptied, filled with n fresh commands and
// each loaded in order.
void ReadCommandList(cArray<cCommandData>& list, cRecordReader& r);
// Writes an int32 count, then each command.
void SaveCommandList(cRecordWriter& w, cArray<cCommandData>& list);

// The direction code of an input direction: input 0 (none) 3 facing right, else 2; inputs 1 to 8
// (left, right, up, down, up-left, down-left, up-right, down-right) 2, 3, 6, 7, 8, 9, 10, 11;
// input 9 and any other 0.
int GetDirCode(int nInput, int bFacingRight);

// Commands hold flows and flows hold commands: a user of one gets both.
#include "data/flow.h"
