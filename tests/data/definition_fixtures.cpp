/*
 * Turns sparse fixture values into the exact bytes of a record in a chosen format version. The
 * field tables drive everything: FieldPart walks one in order, keeps the fields that version holds
 * and writes the caller's value or the default. Block, Chara and Item put name, cell, flags,
 * conditions and children behind that part in a fixed order, and Table gives each list its count.
 * Nested records carry no version of their own, so a caller must build children with the same
 * version as their owner.
 */
#include "definition_fixtures.h"

#include <stdexcept>

namespace dfx {

// Entry order is byte order, so moving a line changes the layout. Version 110 swaps old1 and old2
// for the longer set: the fields take 12 bytes at version 109 and 28 at version 110.
const std::vector<FieldSpec> kConditionFields = {
    {"m_nKind", 1, 0},
    {"m_nValue", 4, 0},
    {"old1", 2, 0, 0, 110},
    {"old2", 2, 0, 0, 110},
    {"m_nRandomLow", 4, 0, 110},
    {"m_nRandomHigh", 4, 0, 110},
    {"m_nSubject", 1, 0, 110},
    {"m_nStatus", 1, 0, 110},
    {"m_nLeftKind", 1, 0, 110},
    {"m_nVarScope", 1, 0, 110},
    {"m_nIndex", 2, 0, 110},
    {"m_nValueKind", 1, 0, 110},
    {"m_nValueSubject", 1, 0, 110},
    {"m_nValueStatus", 1, 0, 110},
    {"m_nValueScope", 1, 0, 110},
    {"m_nValueIndex", 2, 0, 110},
    {"m_nCompare", 1, 0},
    {"m_bPercent", 1, 0, 43},
    {"m_nShape", 1, 0},
};

// No entry has a version bound, so the part is 18 fields in 26 bytes for every version.
const std::vector<FieldSpec> kBlockFields = {
    {"m_nInheritSelector", 1, 0}, {"m_nInheritIndex", 2, 0}, {"m_nCondMode", 1, 0},
    {"m_bCondOnce", 1, 0},        {"m_nGraphicNumber", 2, 0}, {"m_nGraphicKind", 1, 0},
    {"m_nGraphicPattern", 2, 0},  {"m_nFront", 1, 0},         {"m_bHidden", 1, 0},
    {"m_nMarkDisplay", 1, 0},     {"m_nMarkNumber", 2, 0},    {"m_nHitKind", 1, 1},
    {"m_nPassTeam", 1, 255},      {"m_nFloorEffect", 1, 0},   {"m_nEffectValue", 4, 0},
    {"m_nItemSelector", 1, 0},    {"m_nItemIndex", 2, 0},     {"m_bFixed", 1, 0},
};

// Six fields arrive late, at versions 168, 196 (two), 201, 210 and 285. They sit between older
// ones, so each shifts what follows it: at version 200 three of them are present and add 6 bytes.
const std::vector<FieldSpec> kCharaFields = {
    {"m_nInheritSelector", 1, 0},
    {"m_nInheritIndex", 2, 0},
    {"m_nCondMode", 1, 0},
    {"m_bCondOnce", 1, 0},
    {"m_nFacing", 1, 0},
    {"m_nExtraMembers", 1, 0},
    {"m_nMemberOffsetX", 2, 0},
    {"m_nMemberStepX", 2, 0},
    {"m_nMemberOffsetY", 2, 0},
    {"m_nMemberStepY", 2, 0},
    {"m_bMirrorX", 1, 0},
    {"m_bMirrorY", 1, 0},
    {"m_nGraphicNumber", 2, 0},
    {"m_nGraphicKind", 1, 1},
    {"m_nGraphicPattern", 2, 0},
    {"m_nAnimeSet", 2, 0},
    {"m_nZOrder", 1, 3},
    {"m_bTransparent", 1, 0},
    {"m_nStartEffect", 2, 0},
    {"m_nStartEffectMode", 1, 0, 196},
    {"m_bStartEffectLoop", 1, 1},
    {"m_nDeathEffect", 2, 0},
    {"m_nDeathEffectMode", 1, 0, 196},
    {"m_nMarkDisplay", 1, 0},
    {"m_nMarkNumber", 2, 0},
    {"m_nFaction", 1, 1},
    {"m_nInputPlayer", 1, 0},
    {"m_nTeam", 1, 1},
    {"m_nCharaID", 1, 0},
    {"m_nFlying", 1, 0},
    {"m_bFixedFacing", 1, 1},
    {"m_nInvincible", 1, 0},
    {"m_nInvincibleColor", 1, 0, 285},
    {"m_bBlockChara", 1, 0},
    {"m_nSizeFactor", 1, 1},
    {"m_bSyncAutoScroll", 1, 0, 210},
    {"m_nSightShape", 1, 0},
    {"m_nSightRange", 1, 0},
    {"m_nMaxHP", 4, 10},
    {"m_nMaxSP", 4, 0},
    {"m_nStopFactor", 2, 10},
    {"m_nBodyBox", 1, 0, 201},
    {"m_nContactPower", 4, 0},
    {"m_nContactImpact", 1, 0},
    {"m_nContactHitEffect", 2, 0},
    {"m_nDefence", 4, 0, 168},
    {"m_nImpactResist", 1, 0},
    {"m_nScore", 4, 0},
    {"m_nReserved", 1, 1},
    {"m_bGroup", 1, 0},
    {"m_nGroupNumber", 2, 0},
    {"m_nActiveRange", 1, 0},
    {"m_nActiveMode", 1, 0},
};

// Held alike by every version: 17 fields in 24 bytes. Some defaults differ from the character
// table, such as graphic kind 2 and z-order 6.
const std::vector<FieldSpec> kItemFields = {
    {"m_nInheritSelector", 1, 0}, {"m_nInheritIndex", 2, 0}, {"m_nCondMode", 1, 0},
    {"m_bCondOnce", 1, 0},        {"m_nReserved1", 2, 0},     {"m_nReserved2", 2, 0},
    {"m_nGraphicNumber", 2, 0},   {"m_nGraphicKind", 1, 2},   {"m_nGraphicPattern", 2, 0},
    {"m_nZOrder", 1, 6},          {"m_bTransparent", 1, 0},   {"m_nMarkDisplay", 1, 0},
    {"m_nMarkNumber", 2, 0},      {"m_bPopup", 1, 1},         {"m_nTakeMode", 1, 0},
    {"m_nSizeFactor", 1, 1},      {"m_nSound", 2, 0},
};

namespace {

// The range is half open: a field with nBefore 110 is still written at 109 and gone at 110.
bool Holds(int v, const FieldSpec& f) { return v >= f.nFrom && v < f.nBefore; }

void Put(ByteBuilder& b, int nWidth, std::int64_t n) {
  switch (nWidth) {
    case 1: b.I8(static_cast<int>(n)); break;
    case 2: b.I16(static_cast<int>(n)); break;
    case 4: b.I32(n); break;
    default: b.I64(n); break;
  }
}

// bFlagsSet decides, not emptiness: an empty list that was set writes a count of 0, while an unset
// one writes nDefault zeros.
Bytes FlagBytes(const Def& d, std::size_t nDefault) {
  ByteBuilder b;
  const std::vector<int> flags = d.bFlagsSet ? d.flags : std::vector<int>(nDefault, 0);
  b.I32(static_cast<std::int64_t>(flags.size()));
  for (int f : flags) b.I8(f);
  return b.Data();
}

Bytes Children(const std::vector<Bytes>& records) { return Table(records); }

// The record part and the cell of a definition.
ByteBuilder Head(int v, const std::vector<FieldSpec>& specs, const Def& d) {
  ByteBuilder b;
  b.Raw(FieldPart(v, specs, d.values)).Texts({d.name});
  b.I16(d.x).I16(d.y);
  return b;
}

}  // namespace

// The count precedes the fields but is known only after the walk, so they gather in a separate
// builder first.
Bytes FieldPart(int v, const std::vector<FieldSpec>& specs, const Values& values) {
  ByteBuilder body;
  int n = 0;
  for (const FieldSpec& f : specs) {
    if (!Holds(v, f)) continue;
    auto it = values.find(f.szName);
    Put(body, f.nWidth, it != values.end() ? it->second : f.nDefault);
    ++n;
  }
  // Names are checked against the whole table, not against version v. A misspelt name throws, but
  // m_nRandomLow at version 100 is just left out, so one set of values can serve several versions.
  for (const auto& [name, value] : values) {
    bool bKnown = false;
    for (const FieldSpec& f : specs) bKnown = bKnown || name == f.szName;
    if (!bKnown) throw std::invalid_argument("no field " + name);
  }
  ByteBuilder b;
  b.I32(n).Raw(body.Data());
  return b.Data();
}

// Leaves out the int32 count that FieldPart writes in front.
std::size_t FieldBytes(int v, const std::vector<FieldSpec>& specs) {
  std::size_t n = 0;
  for (const FieldSpec& f : specs) {
    if (Holds(v, f)) n += static_cast<std::size_t>(f.nWidth);
  }
  return n;
}

Bytes Condition(int v, const Values& values) {
  ByteBuilder b;
  b.Raw(FieldPart(v, kConditionFields, values)).I32(0);
  return b.Data();
}

Bytes Conditions(int v, const std::vector<Values>& conds) {
  std::vector<Bytes> records;
  for (const Values& c : conds) records.push_back(Condition(v, c));
  return Table(records);
}

// With no conditions this is 28 bytes: count 4, fields 8, a zero 4, the empty condition table 4
// and two closing zeros 8.
Bytes Flow(int v, const Values& fields, const std::vector<Values>& conds) {
  static const std::vector<FieldSpec> kFlowFields = {
      {"m_nID", 1, 0},       {"m_nLetter", 1, 0},  {"m_bRemove", 1, 0},       {"m_nCondMode", 1, 0},
      {"m_bCondOnce", 1, 0}, {"m_nTrigger", 1, 0}, {"m_nKeyAllowance", 1, 3}, {"m_bKeyLevel", 1, 0},
  };
  ByteBuilder b;
  b.Raw(FieldPart(v, kFlowFields, fields)).I32(0);
  b.Raw(Conditions(v, conds)).I32(0).I32(0);
  return b.Data();
}

// FlagsSet(4, {1, 3}) gives 0, 1, 0, 1 and drops earlier flags. An index outside 0 to n - 1,
// negative ones included, throws from at().
Def& Def::FlagsSet(std::size_t n, std::initializer_list<int> set) {
  flags.assign(n, 0);
  for (int i : set) flags.at(static_cast<std::size_t>(i)) = 1;
  bFlagsSet = true;
  return *this;
}

Bytes Block(int v, const Def& d) {
  ByteBuilder b = Head(v, kBlockFields, d);
  b.Raw(FlagBytes(d, 11)).Raw(Conditions(v, d.conds));
  return b.Data();
}

// The carried number goes between the cell and the flags, a place the other two record kinds do
// not have.
Bytes Chara(int v, const Def& d) {
  ByteBuilder b = Head(v, kCharaFields, d);
  b.I32(d.carried).Raw(FlagBytes(d, 37)).Raw(Conditions(v, d.conds)).Raw(Children(d.children));
  return b.Data();
}

Bytes Item(int v, const Def& d) {
  ByteBuilder b = Head(v, kItemFields, d);
  b.Raw(FlagBytes(d, 13)).Raw(Conditions(v, d.conds)).Raw(Children(d.children));
  return b.Data();
}

// Works on a copy, so target stays as it was; cell, flags and carried number remain the target's.
// A listed field must be given explicitly in source, because the defaults are not looked up here.
Def Inherited(const Def& target, const Def& source, const InheritGroup& g) {
  Def d = target;
  for (const std::string& name : g.fields) {
    auto it = source.values.find(name);
    if (it == source.values.end()) throw std::invalid_argument("the source has no value for " + name);
    d.values[name] = it->second;
  }
  if (g.bName) d.name = source.name;
  if (g.bConditions) d.conds = source.conds;
  if (g.bChildren) d.children = source.children;
  return d;
}

// Records follow each other without lengths, so a reader finds the next one only by consuming the
// previous one exactly.
Bytes Table(const std::vector<Bytes>& records) {
  ByteBuilder b;
  b.I32(static_cast<std::int64_t>(records.size()));
  for (const Bytes& r : records) b.Raw(r);
  return b.Data();
}

}  // namespace dfx
