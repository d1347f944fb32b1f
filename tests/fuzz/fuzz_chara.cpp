// Fuzz target: a character definition, as a record file of its own; then the same bytes as a
// placed character that inherits from a stage kind list holding the first reading.
#include "data/chara_data.h"
#include "fuzz_target.h"

// Reads the bytes three ways: alone, as entry 1 of a kind list, and as a placed character loaded
// while that list is in scope. The placed one is then saved and must load again. Input that fails
// the first reading ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Root<cCharaData>(data, size)) return 0;
  // Two entries, so the reading sits at index 1, the index the seeds inherit from; entry 0 stays
  // default.
  cArray<cCharaData> kinds(2);
  kinds[1].LoadBytes(data, size);
  cScopedKindLists stage(eKindOwner::Stage, {nullptr, &kinds, nullptr});
  cCharaData placed;
  fuzz::Check(placed.LoadBytes(data, size) == 1, "a character loads over a kind list");
  placed.ValidateRefs();
  placed.GetOffsetX(placed.m_nExtraMembers, placed.m_nFacing);
  const std::vector<unsigned char> once = placed.SaveBytes();
  cCharaData again;
  fuzz::Check(again.LoadBytes(once.data(), once.size()) == 1, "a resolved character loads");
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cCharaData c;
  c.m_strName = "勇者";
  c.m_nFaction = CHARA_FACTION_PLAYER;
  c.m_nGraphicNumber = 4;
  c.m_nInheritSelector = 2;
  c.m_nInheritIndex = 1;
  c.m_InheritFlags.assign(37, 0);
  c.m_InheritFlags[9] = c.m_InheritFlags[36] = 1;
  c.m_Conditions.resize(1);
  c.m_Conditions[0].m_nKind = COND_STATUS2;
  cFlowData flow = NewListFlow();
  flow.m_nTrigger = FLOW_TRIGGER_DAMAGE;
  flow.m_Conditions.resize(1);
  cCommandData warp;
  warp.m_nKind = CMD_WARP;
  warp.m_pMove = std::make_shared<cEdMove>();
  flow.m_Commands = {warp};
  c.m_Flows = {flow, flow};
  std::vector<Bytes> seeds;
  for (int v : {167, 200, 209, 218, 284, CURRENT_DATA_VERSION}) {
    g_nDataVersion = v;
    // SaveBytes writes in the layout g_nDataVersion selects; each version starts from a fresh copy
    // of the same character.
    cCharaData rec = c;
    const std::vector<unsigned char> bytes = rec.SaveBytes();
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
