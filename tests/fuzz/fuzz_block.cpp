// Fuzz target: a block definition, as a record file of its own; then the same bytes as a placed
// block that inherits from a stage kind list holding the first reading.
#include "data/block_data.h"
#include "data/item_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Root<cBlockData>(data, size)) return 0;
  cArray<cBlockData> kinds(2);
  cArray<cItemData> items(1);
  kinds[1].LoadBytes(data, size);
  cScopedKindLists stage(eKindOwner::Stage, {&kinds, nullptr, &items});
  cScopedKindLists palette(eKindOwner::CommonPalette, {&kinds, nullptr, nullptr});
  cBlockCell cell;
  fuzz::Check(cell.LoadBytes(data, size) == 1, "a block loads over a kind list");
  cell.ValidateRefs();
  cell.GetHitKind(cell.m_nPassTeam);
  const std::vector<unsigned char> once = cell.SaveBytes();
  cBlockData again;
  fuzz::Check(again.LoadBytes(once.data(), once.size()) == 1, "a resolved block loads");
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cBlockData b;
  b.m_strName = "岩";
  b.m_nGraphicKind = 3;
  b.m_nGraphicNumber = 7;
  b.m_nInheritSelector = 2;
  b.m_nInheritIndex = 1;
  b.m_InheritFlags.assign(14, 1);
  b.m_nItemSelector = 2;
  b.m_nItemIndex = 3;
  b.m_Conditions.resize(2);
  b.m_Conditions[0].m_nKind = COND_DISTANCE;
  std::vector<Bytes> seeds;
  for (int v : {218, CURRENT_DATA_VERSION}) {
    g_nDataVersion = v;
    cBlockData rec = b;
    const std::vector<unsigned char> bytes = rec.SaveBytes();
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
