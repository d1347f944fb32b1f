/*
 * Reads, upgrades, repairs and writes one character definition, and works out where the members of
 * a multi-character placement stand. Loading goes from the raw record through the version
 * migration to inheritance and then validation, so each stage works on what the one before has
 * settled. The inherit flags tie the parts together: a flag's position selects one case of the
 * group copy, and the migration shifts the flags so that lists from older formats line up with
 * those cases. Saving runs the same validation first, then writes the parts in the order in which
 * loading reads them.
 */
#include "data/chara_data.h"

#include <algorithm>
#include "data/database.h"

namespace {

// n names an entry of a table of nSize entries (a negative n does not).
bool InTable(int n, std::size_t nSize) { return n >= 0 && static_cast<std::size_t>(n) < nSize; }

// Inherit flags that later versions inserted for the members they brought.
constexpr std::size_t kFlagDefence = 27;       // version 168 (flag 29 after the later two)
constexpr std::size_t kFlagBodyBox = 24;       // version 201 (flag 25 after the next)
constexpr std::size_t kFlagSyncAutoScroll = 21;  // version 210

}  // namespace

cCharaData::cCharaData() {
  ClearFields();
  Clear();
}

// The order of the entries is the order of the fields in the record. Each field behind a version
// test has a matching step in Migrate that fills it for older files: nVersion > 195 here pairs
// with nVersion < 196 there. A new field needs both, or old files leave it without a defined
// value.
void cCharaData::SetVersionLayout(int nVersion) {
  ClearLayout();
  DeclareHead();
  RECORD_FIELD(m_nFacing);
  RECORD_FIELD(m_nExtraMembers);
  RECORD_FIELD(m_nMemberOffsetX);
  RECORD_FIELD(m_nMemberStepX);
  RECORD_FIELD(m_nMemberOffsetY);
  RECORD_FIELD(m_nMemberStepY);
  RECORD_FIELD(m_bMirrorX);
  RECORD_FIELD(m_bMirrorY);
  RECORD_FIELD(m_nGraphicNumber);
  RECORD_FIELD(m_nGraphicKind);
  RECORD_FIELD(m_nGraphicPattern);
  RECORD_FIELD(m_nAnimeSet);
  RECORD_FIELD(m_nZOrder);
  RECORD_FIELD(m_bTransparent);
  RECORD_FIELD(m_nStartEffect);
  if (nVersion > 195) RECORD_FIELD(m_nStartEffectMode);
  RECORD_FIELD(m_bStartEffectLoop);
  RECORD_FIELD(m_nDeathEffect);
  if (nVersion > 195) RECORD_FIELD(m_nDeathEffectMode);
  RECORD_FIELD(m_nMarkDisplay);
  RECORD_FIELD(m_nMarkNumber);
  RECORD_FIELD(m_nFaction);
  RECORD_FIELD(m_nInputPlayer);
  RECORD_FIELD(m_nTeam);
  RECORD_FIELD(m_nCharaID);
  RECORD_FIELD(m_nFlying);
  RECORD_FIELD(m_bFixedFacing);
  RECORD_FIELD(m_nInvincible);
  if (nVersion > 284) RECORD_FIELD(m_nInvincibleColor);
  RECORD_FIELD(m_bBlockChara);
  RECORD_FIELD(m_nSizeFactor);
  if (nVersion >= 210) RECORD_FIELD(m_bSyncAutoScroll);
  RECORD_FIELD(m_nSightShape);
  RECORD_FIELD(m_nSightRange);
  RECORD_FIELD(m_nMaxHP);
  RECORD_FIELD(m_nMaxSP);
  RECORD_FIELD(m_nStopFactor);
  if (nVersion > 200) RECORD_FIELD(m_nBodyBox);
  RECORD_FIELD(m_nContactPower);
  RECORD_FIELD(m_nContactImpact);
  RECORD_FIELD(m_nContactHitEffect);
  if (nVersion > 167) RECORD_FIELD(m_nDefence);
  RECORD_FIELD(m_nImpactResist);
  RECORD_FIELD(m_nScore);
  RECORD_FIELD(m_nReserved);
  RECORD_FIELD(m_bGroup);
  RECORD_FIELD(m_nGroupNumber);
  RECORD_FIELD(m_nActiveRange);
  RECORD_FIELD(m_nActiveMode);
}

// The defaults come after ClearFields, since a reset of the fields after them would lose the
// non-zero ones.
void cCharaData::Clear() {
  m_nCarriedItem = 0;
  ClearFields();
  ResetInheritFlags(kCharaInheritGroups);
  m_nFaction = CHARA_FACTION_COMPUTER;
  m_nTeam = 1;
  m_nZOrder = 3;
  m_bStartEffectLoop = 1;
  m_nMaxHP = 10;
  m_nDefence = 0;
  m_nGraphicKind = 1;
  m_nGraphicNumber = 0;
  m_nSizeFactor = 1;
  m_nStopFactor = 10;
  m_bFixedFacing = 1;
  m_nReserved = 1;
}

// The order of the steps matters. Migrate runs before ApplyInherit because the flags must have
// their present positions when groups are copied by number. Validate comes last so that values
// taken from the source are checked too.
void cCharaData::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadCell(r);
  r.ReadInt(m_nCarriedItem);
  LoadInheritFlags(r);
  LoadConditions(m_Conditions, r);
  ReadFlowList(m_Flows, r);
  if (RemovesFlaggedFlows()) RemoveFlaggedFlows(m_Flows);
  if (r.Version() < CURRENT_DATA_VERSION) Migrate(r.Version());
  ApplyInherit();
  Validate();
}

// The steps must run in ascending version order, because each flag position is counted in the
// layout of its own version. For a file before 168 the defence flag goes in at 27, moves to 28
// when the body box flag enters at 24, and to 29 when the scroll flag enters at 21, which is its
// case in CopyInheritGroup. A version 200 file already has it at 27 and gets only the last two
// shifts.
void cCharaData::Migrate(int nVersion) {
  if (nVersion < 168) {
    m_nDefence = 0;
    InsertInheritFlag(kFlagDefence);
  }
  if (nVersion < 196) {
    m_nStartEffectMode = 0;
    m_nDeathEffectMode = 0;
  }
  if (nVersion < 201) {
    m_nBodyBox = 0;
    InsertInheritFlag(kFlagBodyBox);
  }
  // Makes room for a new value 2: a stored 2 becomes 3, while 0 and 1 stay. Files before 201 have
  // just been given 0 and are not affected.
  if (nVersion < 206 && m_nBodyBox >= 2) ++m_nBodyBox;
  if (nVersion < 210) {
    m_bSyncAutoScroll = 0;
    InsertInheritFlag(kFlagSyncAutoScroll);
  }
  if (nVersion < 219) MigrateShotGraphic(m_nGraphicKind, m_nGraphicNumber);
  if (nVersion < 285) m_nInvincibleColor = 1;
}

// Padding comes first, so for a shorter list the entry dropped at the end is only a pad: 36 flags
// get a zero at 36, and inserting at 21 moves 21 to 35 onto 22 to 36. The copy runs backward
// because the two ranges overlap. The new flag is 1, so the member that the old file lacked is
// taken from the inherit source.
void cCharaData::InsertInheritFlag(std::size_t nAt) {
  m_InheritFlags.resize(kCharaInheritGroups, 0);
  // Entries nAt to 35 move up one place; entry 36 is dropped.
  std::copy_backward(m_InheritFlags.begin() + static_cast<std::ptrdiff_t>(nAt),
                     m_InheritFlags.end() - 1, m_InheritFlags.end());
  m_InheritFlags[nAt] = 1;
}

// Saving can change the object: Validate may replace indices and remove empty flows before
// anything is written. The write order must stay the same as the read order in Load.
void cCharaData::Save(cRecordWriter& w) {
  Validate();
  cRecord::Save(w);
  SaveCell(w);
  w.WriteInt(m_nCarriedItem);
  SaveInheritFlags(w);
  SaveConditions(w, m_Conditions);
  SaveFlowList(w, m_Flows);
}

void cCharaData::DescribeTables(cRecordVisitor& v) {
  DescribeCell(v);
  v.IntValues("m_nCarriedItem", &m_nCarriedItem, 1);
  DescribeHeadTables(v);
  v.Records("m_Flows", m_Flows);
}

// The base class finds the source and calls back with a group number; only the copying of the
// fields is specific to characters.
void cCharaData::ApplyInherit() {
  ApplyInheritGroups<cCharaData>(eKindClass::Chara, kCharaInheritGroups,
                                 [this](std::size_t i, const cCharaData& src) { CopyInheritGroup(i, src); });
}

// The case numbers are the flag positions stored in files, so renumbering them would make existing
// data inherit the wrong fields. Fields that only make sense together share a group, such as
// graphic kind, number and pattern in 9. The carried item is in no group, so a character keeps its
// own.
void cCharaData::CopyInheritGroup(std::size_t nGroup, const cCharaData& src) {
  switch (nGroup) {
    case 0: m_strName = src.m_strName; break;
    case 1:
      m_nFaction = src.m_nFaction;
      m_nInputPlayer = src.m_nInputPlayer;
      break;
    case 2: m_nTeam = src.m_nTeam; break;
    case 3: m_nCharaID = src.m_nCharaID; break;
    case 4: CopyConditionsFrom(src); break;
    case 5: m_nFacing = src.m_nFacing; break;
    case 6: m_nExtraMembers = src.m_nExtraMembers; break;
    case 7:
      m_nMemberOffsetX = src.m_nMemberOffsetX;
      m_nMemberStepX = src.m_nMemberStepX;
      m_bMirrorX = src.m_bMirrorX;
      break;
    case 8:
      m_nMemberOffsetY = src.m_nMemberOffsetY;
      m_nMemberStepY = src.m_nMemberStepY;
      m_bMirrorY = src.m_bMirrorY;
      break;
    case 9:
      m_nGraphicKind = src.m_nGraphicKind;
      m_nGraphicNumber = src.m_nGraphicNumber;
      m_nGraphicPattern = src.m_nGraphicPattern;
      break;
    case 10: m_nAnimeSet = src.m_nAnimeSet; break;
    case 11: m_nZOrder = src.m_nZOrder; break;
    case 12: m_bTransparent = src.m_bTransparent; break;
    case 13:
      m_nStartEffect = src.m_nStartEffect;
      m_nStartEffectMode = src.m_nStartEffectMode;
      m_bStartEffectLoop = src.m_bStartEffectLoop;
      break;
    case 14:
      m_nDeathEffect = src.m_nDeathEffect;
      m_nDeathEffectMode = src.m_nDeathEffectMode;
      break;
    case 15:
      m_nMarkDisplay = src.m_nMarkDisplay;
      m_nMarkNumber = src.m_nMarkNumber;
      break;
    case 16: m_bFixedFacing = src.m_bFixedFacing; break;
    case 17: m_nFlying = src.m_nFlying; break;
    case 18:
      m_nInvincible = src.m_nInvincible;
      m_nInvincibleColor = src.m_nInvincibleColor;
      break;
    case 19: m_bBlockChara = src.m_bBlockChara; break;
    case 20: m_nSizeFactor = src.m_nSizeFactor; break;
    case 21: m_bSyncAutoScroll = src.m_bSyncAutoScroll; break;
    case 22:
      m_nSightShape = src.m_nSightShape;
      m_nSightRange = src.m_nSightRange;
      break;
    case 23: m_nMaxHP = src.m_nMaxHP; break;
    case 24: m_nMaxSP = src.m_nMaxSP; break;
    case 25: m_nBodyBox = src.m_nBodyBox; break;
    case 26: m_nContactPower = src.m_nContactPower; break;
    case 27: m_nContactImpact = src.m_nContactImpact; break;
    case 28: m_nContactHitEffect = src.m_nContactHitEffect; break;
    case 29: m_nDefence = src.m_nDefence; break;
    case 30: m_nImpactResist = src.m_nImpactResist; break;
    case 31: m_nStopFactor = src.m_nStopFactor; break;
    case 32:
      m_nActiveRange = src.m_nActiveRange;
      m_nActiveMode = src.m_nActiveMode;
      break;
    case 33:
      m_nGroupNumber = src.m_nGroupNumber;
      m_bGroup = src.m_bGroup;
      break;
    case 34: m_nScore = src.m_nScore; break;
    case 35: m_nReserved = src.m_nReserved; break;
    case 36:
      // The source can be this object itself, in which case the copy is skipped. The list still
      // gets one new flow if it is empty.
      if (&src != this) m_Flows = src.m_Flows;
      if (m_Flows.empty()) m_Flows.push_back(NewListFlow());
      break;
    default: break;
  }
}

void cCharaData::Validate() {
  ValidateInheritRef(eKindClass::Chara);
  // Only graphic kind 4 takes its number from this table, so the numbers of the other kinds are
  // left as they are.
  if (m_nGraphicKind == 4 && !InTable(m_nGraphicNumber, g_Database.m_BmpCharaExc.size())) m_nGraphicNumber = 1;
  if (m_nSizeFactor <= 0) m_nSizeFactor = 1;
  if (!InTable(m_nAnimeSet, g_Database.m_AnimeSet.size())) m_nAnimeSet = 0;
  if (!InTable(m_nStartEffect, g_Database.m_CharaEffect.size())) m_nStartEffect = 0;
  if (!InTable(m_nDeathEffect, g_Database.m_CharaEffect.size())) m_nDeathEffect = 0;
  if (!InTable(m_nContactHitEffect, g_Database.m_Effect.size())) m_nContactHitEffect = 0;
  for (cFlowData& flow : m_Flows) flow.Validate();
  // A flow stays if it has at least one condition, key condition or command; only one that lacks
  // all three is removed.
  std::erase_if(m_Flows, [](const cFlowData& flow) {
    return flow.m_Conditions.empty() && flow.m_KeyConds.empty() && flow.m_Commands.empty();
  });
}

// Kept apart from Validate, so Load and Save do not check the kind references inside the flows.
void cCharaData::ValidateRefs() {
  for (cFlowData& flow : m_Flows) flow.ValidateRefs();
}

// The base offset applies to member 0 as well, and mirroring negates the whole sum. With offset 10
// and step 32, member 2 stands at 2 * 32 + 10 = 74, or at -74 when mirrored.
double cCharaData::GetOffsetX(int n, int nFacing) const {
  int nOffset = n * m_nMemberStepX + m_nMemberOffsetX;
  if (nFacing == 1 && m_bMirrorX) nOffset = -nOffset;
  return static_cast<double>(nOffset);
}

// The vertical mirror also depends on the horizontal facing. With offset 0 and step -16, member 3
// is at -48, and at 48 when the character faces right and m_bMirrorY is set.
double cCharaData::GetOffsetY(int n, int nFacing) const {
  int nOffset = n * m_nMemberStepY + m_nMemberOffsetY;
  if (nFacing == 1 && m_bMirrorY) nOffset = -nOffset;
  return static_cast<double>(nOffset);
}
