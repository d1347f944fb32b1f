// Fuzz target: an item definition, as a record file of its own; then the same bytes as a placed
// item that inherits from a stage kind list holding the first reading.
#include "data/item_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Root<cItemData>(data, size)) return 0;
  cArray<cItemData> kinds(2);
  kinds[1].LoadBytes(data, size);
  cScopedKindLists stage(eKindOwner::Stage, {nullptr, nullptr, &kinds});
  cItemData placed;
  fuzz::Check(placed.LoadBytes(data, size) == 1, "an item loads over a kind list");
  placed.ValidateRefs();
  GetItemData(placed.m_nInheritSelector, placed.m_nInheritIndex);
  const std::vector<unsigned char> once = placed.SaveBytes();
  cItemData again;
  fuzz::Check(again.LoadBytes(once.data(), once.size()) == 1, "a resolved item loads");
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cItemData i;
  i.m_strName = "薬草";
  i.m_nGraphicKind = 3;
  i.m_nGraphicNumber = 5;
  i.m_nInheritSelector = 2;
  i.m_nInheritIndex = 1;
  i.m_InheritFlags.assign(13, 1);
  i.m_Conditions.resize(1);
  cCommandData get;
  get.m_nSet = 1;
  get.m_nKind = 9;
  get.m_Params = {1, 4};
  cCommandData warp;
  warp.m_nSet = 1;
  warp.m_nKind = 5;
  warp.m_pMove = std::make_shared<cEdMove>();
  i.m_Commands = {get, warp};
  std::vector<Bytes> seeds;
  for (int v : {218, CURRENT_DATA_VERSION}) {
    g_nDataVersion = v;
    cItemData rec = i;
    const std::vector<unsigned char> bytes = rec.SaveBytes();
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
