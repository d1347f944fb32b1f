// Condition, block, character and item records as an editor of a given format version wrote them.
// Each layout is a table of fields (name, width, default, the versions that hold it), so a fixture
// names only the values it cares about.
#pragma once
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "base/checked_array.h"
#include "byte_builder.h"
#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/item_data.h"
#include "data/kind_refs.h"
#include "data/record.h"

namespace dfx {

using Values = std::map<std::string, std::int64_t>;

struct FieldSpec {
  const char* szName;
  int nWidth;             // bytes
  std::int64_t nDefault;  // the value of a new record
  int nFrom = 0;          // first version that holds the field
  int nBefore = INT_MAX;  // first version that no longer holds it
};

extern const std::vector<FieldSpec> kConditionFields;
extern const std::vector<FieldSpec> kBlockFields;
extern const std::vector<FieldSpec> kCharaFields;
extern const std::vector<FieldSpec> kItemFields;

// int32 N, then the fields version v holds, each the value named in `values` or its default.
// A name in `values` that no field has is a fault of the fixture (it throws).
Bytes FieldPart(int v, const std::vector<FieldSpec>& specs, const Values& values);
// Bytes of the fields version v holds.
std::size_t FieldBytes(int v, const std::vector<FieldSpec>& specs);

Bytes Condition(int v, const Values& values = {});
// int32 count, then the conditions.
Bytes Conditions(int v, const std::vector<Values>& conds);

// A flow (8 one-byte fields, no text) with conditions and no key condition or command.
Bytes Flow(int v, const Values& fields, const std::vector<Values>& conds);

// A block, character or item record; `flags` unset means the current number of zeros.
struct Def {
  Values values;
  std::string name;
  int x = 0;
  int y = 0;
  int carried = 0;  // characters only
  std::vector<int> flags;
  bool bFlagsSet = false;
  std::vector<Values> conds;
  std::vector<Bytes> children;  // flow records (characters) or command records (items)

  Def& Flags(std::vector<int> f) {
    flags = std::move(f);
    bFlagsSet = true;
    return *this;
  }
  // Flags of n entries with the listed ones set.
  Def& FlagsSet(std::size_t n, std::initializer_list<int> set);
};
Bytes Block(int v, const Def& d);
Bytes Chara(int v, const Def& d);
Bytes Item(int v, const Def& d);

// One inherit flag and the members it takes from the source.
struct InheritGroup {
  int nFlag;
  std::vector<std::string> fields;
  bool bName = false;
  bool bConditions = false;  // the list (its mode and once are named in `fields`)
  bool bChildren = false;    // the flows or the commands
};
// `target` with the members of group g taken from `source`.
Def Inherited(const Def& target, const Def& source, const InheritGroup& g);

// A table as kind lists store it: int32 count, then the records.
Bytes Table(const std::vector<Bytes>& records);

}  // namespace dfx

namespace dfx {

// Loads `records` as one table of T, as the palette and stage readers do: the table made of
// cleared entries first, then each entry loaded in place. False when the read is damaged or bytes
// are left over.
template <class T>
bool LoadKindTable(cArray<T>& table, int v, const std::vector<Bytes>& records);

// Loads one record of version v from its bytes; false when the read is damaged or bytes are left.
template <class T>
bool LoadExact(T& rec, int v, const Bytes& body);

// The first length below the file's at which T's LoadBytes still succeeds, or -1 when every cut
// file is refused.
template <class T>
long FirstAcceptedCut(const Bytes& file);

// The three kind tables of one owner.
struct KindTables {
  cArray<cBlockData> blocks;
  cArray<cCharaData> charas;
  cArray<cItemData> items;
  KINDLISTS Lists() const { return {&blocks, &charas, &items}; }
};

// A common palette's and a stage's kind tables, laid into KindRefs() while the object lives.
class ScopedKindTables {
 public:
  KindTables palette;
  KindTables stage;

 private:
  cScopedKindLists m_palette{eKindOwner::CommonPalette, palette.Lists()};
  cScopedKindLists m_stage{eKindOwner::Stage, stage.Lists()};
};

// ---- template bodies ----

template <class T>
bool LoadKindTable(cArray<T>& table, int v, const std::vector<Bytes>& records) {
  const Bytes b = Table(records);
  cRecordReader r(b.data(), b.size(), v);
  LoadRecordTable(r, table, T());
  return r.Ok() && r.Remaining() == 0;
}

template <class T>
bool LoadExact(T& rec, int v, const Bytes& body) {
  const Bytes file = RecordFile(v, body);
  cRecordReader r(file.data(), file.size());
  if (!r.ReadVersion()) return false;
  rec.Load(r);
  return r.Ok() && r.Remaining() == 0;
}

template <class T>
long FirstAcceptedCut(const Bytes& file) {
  for (std::size_t n = 0; n < file.size(); ++n) {
    T rec;
    if (rec.LoadBytes(file.data(), n)) return static_cast<long>(n);
  }
  return -1;
}

}  // namespace dfx
