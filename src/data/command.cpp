/*
 * Defines the command kinds with their parameter counts, and loads, upgrades, repairs and saves
 * single commands. Kinds of the item set are first translated to full-set numbers, so one set of
 * migrations and checks serves both sets. Loading reads the record, the optional blocks, the
 * nested flows and the parameters, then migrates and validates them; saving validates again before
 * it writes. References into the palette and stage kind lists are checked by a separate pass.
 * Commands and flows contain each other, so validation descends through the nested flows.
 */
#include "data/command.h"

#include <algorithm>
#include <climits>
#include "data/database.h"
#include "data/kind_refs.h"

// Indexed by the CMD_ values, so the rows must keep their order. Validate resizes m_Params to the
// count given here: lowering a count cuts off stored parameters at the next load or save.
const COMMANDINFO g_CommandInfo[CMD_COUNT] = {
    {"", 0},
    {"ウエイト", 0},
    {"直線移動", 0},
    {"地上折り返し移動", 0},
    {"円移動", 0},
    {"突撃移動", 0},
    {"誘導移動", 0},
    {"画面外回避移動", 0},
    {"移動の無効化", 0},
    {"向き変更", 1},
    {"ジャンプ", 5},
    {"ショット", 0},
    {"ソード", 0},
    {"ブロック召喚", 0},
    {"キャラ召喚", 0},
    {"アイテム召喚", 0},
    {"フローの操作", 3},
    {"ステージクリア", 5},
    {"ゲームウエイト", 1},
    {"メッセージ", 10},
    {"ワープ", 0},
    {"ターゲットの設定", 10},
    {"ステータスの操作", 18},
    {"ステータスの操作2", 3},
    {"アイテムの取得", 2},
    {"グラフィックの変更", 3},
    {"基本アニメセットの変更", 1},
    {"アニメの実行", 1},
    {"エフェクトの実行", 8},
    {"キャラエフェクトの実行", 3},
    {"画面エフェクトの実行", 3},
    {"ピクチャーの表示", 11},
    {"画面の色を変更", 8},
    {"背景の変更", 2},
    {"効果音の再生", 1},
    {"BGMの再生", 2},
    {"コードの実行", 0},
};

namespace {

// Kinds from 2 on share the row of the full kind 15 higher, so the two tables cannot drift apart:
// item kind 2 takes row 17 with 5 parameters, and the last one, 21, takes row 36.
constexpr COMMANDINFO ItemEntry(int nKind) {
  if (nKind == ITEMCMD_NONE) return {"", 0};
  if (nKind == ITEMCMD_CHANGE_FLOW) return {"フローの変更", 2};
  return g_CommandInfo[nKind + ITEMCMD_FULL_OFFSET];
}

}  // namespace

// Needs one entry for each number below ITEMCMD_COUNT; an omitted one would be zero-filled, with a
// null name.
const COMMANDINFO g_ItemCommandInfo[ITEMCMD_COUNT] = {
    ItemEntry(0),  ItemEntry(1),  ItemEntry(2),  ItemEntry(3),  ItemEntry(4),  ItemEntry(5),
    ItemEntry(6),  ItemEntry(7),  ItemEntry(8),  ItemEntry(9),  ItemEntry(10), ItemEntry(11),
    ItemEntry(12), ItemEntry(13), ItemEntry(14), ItemEntry(15), ItemEntry(16), ItemEntry(17),
    ItemEntry(18), ItemEntry(19), ItemEntry(20), ItemEntry(21),
};

namespace {

// An index into a table of n entries; a negative one is outside.
bool InTable(int nIndex, std::size_t n) { return nIndex >= 0 && static_cast<std::size_t>(nIndex) < n; }

// v + 1 with the wrap of the stored 32-bit value.
int Inc(int v) { return static_cast<int>(static_cast<unsigned>(v) + 1u); }

// Longest sword duration, tenths of a second.
constexpr long long kMaxSwordTime = 9999;

// Defaults of a command stored without its block.
const cEdMove& DefaultMove() {
  // Built at the first call and then shared by the commands that have no block, which is why it is
  // handed out as const.
  static const cEdMove move;
  return move;
}
const cEdShot& DefaultShot() {
  static const cEdShot shot;
  return shot;
}

}  // namespace

// An unknown kind gives 0, which makes Validate empty the parameter list of such a command.
int CommandParamCount(int nSet, int nKind) {
  if (nSet == 0) return InTable(nKind, CMD_COUNT) ? g_CommandInfo[nKind].nParamCount : 0;
  return InTable(nKind, ITEMCMD_COUNT) ? g_ItemCommandInfo[nKind].nParamCount : 0;
}

// Item kinds 2 to 21 become 17 to 36, for example 9 becomes CMD_GET_ITEM (24). The result -1
// equals no CMD_ value, so the comparisons and switches that use it simply skip the command.
int FullCommandKind(int nSet, int nKind) {
  if (nSet == 0) return InTable(nKind, CMD_COUNT) ? nKind : -1;
  if (nKind <= ITEMCMD_CHANGE_FLOW || nKind >= ITEMCMD_COUNT) return -1;
  return nKind + ITEMCMD_FULL_OFFSET;
}

// ---- cCommandData ----

cCommandData::cCommandData() { Clear(); }

cCommandData::cCommandData(const cCommandData&) = default;
cCommandData& cCommandData::operator=(const cCommandData&) = default;
cCommandData::cCommandData(cCommandData&&) noexcept = default;
cCommandData& cCommandData::operator=(cCommandData&&) noexcept = default;
cCommandData::~cCommandData() = default;

// The record part is the same for each version; differences between versions lie in the parameters
// and blocks and are handled by Migrate.
void cCommandData::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nSet);
  RECORD_FIELD(m_nKind);
  RECORD_STRING(m_strText);
  RECORD_FIELD(m_nTime);
  RECORD_FIELD(m_nTimeStep);
  RECORD_FIELD(m_bAlongside);
  RECORD_FIELD(m_nSound);
  RECORD_FIELD(m_bSoundOnScreen);
  RECORD_FIELD(m_nAnime);
}

// m_Params and m_Flows are not touched, so a command that is reused keeps them.
void cCommandData::Clear() {
  ClearFields();
  m_pMove.reset();
  m_pShot.reset();
  m_bSoundOnScreen = 1;
}

// Reading through these accessors creates no block, so a command without one is still saved
// without one.
const cEdMove& cCommandData::Move() const { return m_pMove ? *m_pMove : DefaultMove(); }
const cEdShot& cCommandData::Shot() const { return m_pShot ? *m_pShot : DefaultShot(); }

// Migrate must see the parameters as stored, before Validate fits them to the present counts and
// table sizes. If a block marker cannot be read, the block is left as it was.
void cCommandData::Load(cRecordReader& r) {
  cRecord::Load(r);
  int bBlock = 0;
  if (r.ReadInt(bBlock)) {
    if (bBlock) {
      m_pMove.Ensure().Load(r);
    } else {
      m_pMove.reset();
    }
  }
  if (r.ReadInt(bBlock)) {
    if (bBlock) {
      m_pShot.Ensure().Load(r);
    } else {
      m_pShot.reset();
    }
  }
  ReadFlowList(m_Flows, r);
  LoadIntTable(r, m_Params);
  if (r.Version() < CURRENT_DATA_VERSION) Migrate(r.Version());
  if (RemovesFlaggedFlows()) RemoveFlaggedFlows(m_Flows);
  Validate();
}

// Validate may change the command before it is written, including the time of a sword. The 1 or 0
// before each block tells Load whether a block follows.
void cCommandData::Save(cRecordWriter& w) {
  Validate();
  cRecord::Save(w);
  w.WriteInt(m_pMove ? 1 : 0);
  if (m_pMove) m_pMove->Save(w);
  w.WriteInt(m_pShot ? 1 : 0);
  if (m_pShot) m_pShot->Save(w);
  SaveFlowList(w, m_Flows);
  SaveIntTable(w, m_Params);
}

void cCommandData::DescribeTables(cRecordVisitor& v) {
  if (m_pMove) v.Member("m_pMove", *m_pMove);
  if (m_pShot) v.Member("m_pShot", *m_pShot);
  v.Records("m_Flows", m_Flows);
  v.Ints("m_Params", m_Params);
}

// Only lengthens the list, so parameters that are already there survive.
void cCommandData::GrowParams(std::size_t n) {
  if (m_Params.size() < n) m_Params.resize(n);
}

namespace {

// The status and value-status numbers of "ステータスの操作" at or above nFrom move up by one
// (a status was inserted there); system values are not moved.
void ShiftStatusIndices(cArray<int>& p, int nFrom) {
  // The two places are independent: index 4 is tested under the conditions on 0 and 3, index 13
  // under those on 6 and 12. The list must already reach index 13, which the callers ensure by
  // growing it to 18. With nFrom 10, a 9 stays and a 10 becomes 11.
  if (p.At(0) == 0 && p.At(3) != 2 && p.At(4) >= nFrom) p.At(4) = Inc(p.At(4));
  if (p.At(6) == 2 && p.At(12) != 2 && p.At(13) >= nFrom) p.At(13) = Inc(p.At(13));
}

}  // namespace

// The steps run from the oldest version to the newest, and each expects the numbering that the one
// before it leaves. A file may pass through several of them.
void cCommandData::Migrate(int v) {
  const int k = FullCommandKind(m_nSet, m_nKind);
  cArray<int>& p = m_Params;
  if (v < 145 && k == CMD_STAGE_CLEAR) p.resize(5);
  if (v < 166 && k == CMD_BGM) {
    p.resize(2);
    Param(1) = 1;
  }
  // The rows that test parameters first pad the array to the kind's count.
  if (v < 168 && k == CMD_STATUS) {
    GrowParams(18);
    ShiftStatusIndices(p, 10);
  }
  if (v < 189 && k == CMD_TARGET) {
    p.resize(10);
    // Opens a gap at index 2 by moving old entries 2 to 8 to 3 to 9. It runs downward because an
    // upward loop would copy the same value into all the later places.
    for (std::size_t i = 9; i > 2; --i) Param(i) = Param(i - 1);
    Param(2) = 0;
  }
  if (v < 194 && k == CMD_PICTURE) {
    p.resize(11);
    // The same shift with the gap at index 6: old entries 6 to 9 go to 7 to 10, and the new
    // parameter gets 1.
    for (std::size_t i = 10; i > 6; --i) Param(i) = Param(i - 1);
    Param(6) = 1;
  }
  if (v < 195 && (k == CMD_CHARA_EFFECT || k == CMD_SCREEN_EFFECT)) {
    p.resize(3);
    // The old second parameter moves to the third place before its own place is set to 0; the
    // other order would lose it.
    Param(2) = Param(1);
    Param(1) = 0;
  }
  if (v < 203) {
    if (k == CMD_SUMMON_CHARA || k == CMD_SUMMON_ITEM) p.clear();
    if (k == CMD_FLOW) p.resize(3);
    if (k == CMD_STATUS) {
      GrowParams(18);
      // Must follow the version 168 shift. In a file older than that, status 10 becomes 11 there
      // and 12 here, while 9 is moved only here and becomes 10. In the reverse order 9 would be
      // moved twice.
      ShiftStatusIndices(p, 5);
    }
  }
  if (v < 210 && k == CMD_STATUS2) {
    GrowParams(3);
    if (Param(0) != 2 && Param(1) >= 6) Param(1) = Inc(Param(1));
  }
  if (v < 219 && k == CMD_GRAPHIC) {
    GrowParams(3);
    // Shot pictures move up by one and stop at 119: 118 becomes 119, and 119 or more gives 119.
    // Testing before adding also keeps a very large stored value from overflowing.
    if (Param(0) == 3) Param(1) = Param(1) >= 119 ? 119 : Param(1) + 1;
  }
  if (v < 220 && k == CMD_SHOT && m_pShot) {
    // The addition is done in int, so the largest short does not wrap before the limit is applied.
    // A command without a block has nothing to move.
    m_pShot->m_nGraphic = static_cast<short>(std::min(m_pShot->m_nGraphic + 1, 119));
  }
  if (v < 514 && k == CMD_MOVE_RUSH && m_pMove) {
    m_pMove->m_nAngle = 0;
    m_pMove->m_nAngleStep = 0;
    m_pMove->m_bMirrorAngle = 1;
  }
}

void cCommandData::Validate() {
  const cDatabase& db = g_Database;
  if (!InTable(m_nAnime, db.m_Anime.size())) m_nAnime = 0;
  if (!InTable(m_nSound, db.m_Sound.size())) m_nSound = 0;
  // Comes before the switch, because clampFirst reads parameter 0. The kinds that use it have at
  // least one parameter in the table.
  m_Params.resize(static_cast<std::size_t>(CommandParamCount(m_nSet, m_nKind)));

  // p0 names an entry of a database table; outside it becomes nReplace.
  auto clampFirst = [this](std::size_t nCount, int nReplace) {
    if (!InTable(Param(0), nCount)) Param(0) = nReplace;
  };
  switch (FullCommandKind(m_nSet, m_nKind)) {
    case CMD_SWORD: {
      // For a sword m_nOrbit is the index of the sword type, and the command's time is derived
      // from that type's frames, replacing the stored time.
      int nType = Shot().m_nOrbit;
      if (!InTable(nType, db.m_SwordType.size())) {
        nType = 0;
        if (m_pShot) m_pShot->m_nOrbit = 0;
      }
      // Still outside after falling back to 0 means that the table is empty; the stored time is
      // then kept.
      if (!InTable(nType, db.m_SwordType.size())) break;
      long long nSum = 0;
      for (const cSwordFrame& f : db.m_SwordType[static_cast<std::size_t>(nType)].m_Frames) {
        // The limit is applied after each frame, so the sum cannot grow past it: 9990 plus a frame
        // of 20 gives 9999.
        nSum = std::min(nSum + f.m_nTime, kMaxSwordTime);
      }
      // Frame times may be negative, so the sum also needs a lower limit to fit the short.
      m_nTime = static_cast<short>(std::max<long long>(nSum, SHRT_MIN));
      break;
    }
    case CMD_ANIMESET: clampFirst(db.m_AnimeSet.size(), 0); break;
    case CMD_ANIME: clampFirst(db.m_Anime.size(), 1); break;
    case CMD_EFFECT: clampFirst(db.m_Effect.size(), 1); break;
    case CMD_CHARA_EFFECT: clampFirst(db.m_CharaEffect.size(), 1); break;
    case CMD_SCREEN_EFFECT: clampFirst(db.m_ScrEffect.size(), 1); break;
    case CMD_PICTURE: clampFirst(db.m_Picture.size(), 1); break;
    case CMD_SOUND: clampFirst(db.m_Sound.size(), 1); break;
    case CMD_BGM: clampFirst(db.m_Bgm.size(), 1); break;
    default: break;
  }
  for (cFlowData& f : m_Flows) f.Validate();
}

namespace {

// The summon list of a launch block: 0 the common palette, 1 the stage.
bool SummonOwner(int nList, eKindOwner& owner) {
  // Any other list number returns false and leaves owner alone; the callers then skip the check
  // and keep the reference.
  if (nList == 0) owner = eKindOwner::CommonPalette;
  else if (nList == 1) owner = eKindOwner::Stage;
  else return false;
  return true;
}

}  // namespace

// The && order matters in these tests: the left call fills owner, which Contains then uses. A
// missing item clears both list and index, while a missing summon kind becomes 1 in the same list.
void cCommandData::ValidateRefs() {
  const cKindRefs& refs = KindRefs();
  eKindOwner owner = eKindOwner::CommonPalette;
  const int k = FullCommandKind(m_nSet, m_nKind);
  switch (k) {
    case CMD_SHOT:
    case CMD_SWORD:
      // A command without its block has the defaults: no item.
      if (m_pShot && KindOwnerOfSelector(m_pShot->m_nItemList, owner) &&
          !refs.Contains(owner, eKindClass::Item, m_pShot->m_nItemIndex)) {
        m_pShot->m_nItemList = 0;
        m_pShot->m_nItemIndex = 0;
      }
      break;
    case CMD_SUMMON_BLOCK:
    case CMD_SUMMON_CHARA:
    case CMD_SUMMON_ITEM: {
      const eKindClass cls = k == CMD_SUMMON_BLOCK   ? eKindClass::Block
                             : k == CMD_SUMMON_CHARA ? eKindClass::Chara
                                                     : eKindClass::Item;
      if (m_pShot && SummonOwner(m_pShot->m_nSummonList, owner) &&
          !refs.Contains(owner, cls, m_pShot->m_nSummonKind)) {
        m_pShot->m_nSummonKind = 1;
      }
      break;
    }
    case CMD_GET_ITEM:
      // Parameter 0 selects the list and parameter 1 the item in it. The size test comes first,
      // for a command whose parameters have not yet been fitted to its kind.
      if (m_Params.size() >= 2 && SummonOwner(Param(0), owner) && !refs.Contains(owner, eKindClass::Item, Param(1))) {
        Param(1) = 1;
      }
      break;
    default:
      break;
  }
  for (cFlowData& f : m_Flows) f.ValidateRefs();
}

// ---- free functions ----

std::shared_ptr<cEdMove>& CloneEdMove(std::shared_ptr<cEdMove>& dst, const cDeepPtr<cEdMove>& src) {
  return dst = src.Clone();
}

std::shared_ptr<cEdShot>& CloneEdShot(std::shared_ptr<cEdShot>& dst, const cDeepPtr<cEdShot>& src) {
  return dst = src.Clone();
}

void ReadCommandList(cArray<cCommandData>& list, cRecordReader& r) { LoadRecordTable(r, list, cCommandData()); }

void SaveCommandList(cRecordWriter& w, cArray<cCommandData>& list) { SaveRecordTable(w, list); }

// Facing matters only without input. Left and right input give the same codes, 2 and 3, as
// standing still facing that way; input 3 (up) reads entry 2 and gives 6.
int GetDirCode(int nInput, int bFacingRight) {
  static const int kCodes[8] = {2, 3, 6, 7, 8, 9, 10, 11};
  if (nInput == 0) return bFacingRight ? 3 : 2;
  if (nInput >= 1 && nInput <= 8) return kCodes[nInput - 1];
  return 0;
}
