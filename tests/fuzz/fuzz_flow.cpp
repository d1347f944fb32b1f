// Fuzz target: a flow (conditions, key conditions, commands), as a record file of its own.
#include "data/flow.h"
#include "fuzz_target.h"

// Loads a flow, copies it and requires both to save to identical bytes, which catches a member the
// copy loses or changes. The seeds write one flow, with conditions, key conditions and three
// commands, under six data versions.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Root<cFlowData>(data, size)) return 0;
  cFlowData flow;
  fuzz::Check(flow.LoadBytes(data, size) == 1, "a flow loads twice");
  cFlowData copy = flow;
  fuzz::Check(copy.SaveBytes() == flow.SaveBytes(), "a copy saves as its source");
  // Runs after the comparison, so whatever it changes in the copy cannot affect the check.
  copy.ValidateRefs();
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cFlowData flow = NewListFlow();
  flow.m_nID = 1;
  flow.m_nLetter = 3;
  flow.m_nTrigger = FLOW_TRIGGER_BLOCK_LEFT;
  flow.m_Conditions.resize(2);
  flow.m_Conditions.At(0).m_nKind = COND_STATUS;
  flow.m_KeyConds.resize(2);
  flow.m_KeyConds.At(1).m_Keys.At(12) = KEYCOND_PRESSED;
  cCommandData move;
  move.m_nKind = CMD_MOVE_CIRCLE;
  // The movement and launch blocks are held by pointer, so the seed has to create them.
  move.m_pMove = std::make_shared<cEdMove>();
  cCommandData sword;
  sword.m_nKind = CMD_SWORD;
  sword.m_pShot = std::make_shared<cEdShot>();
  cCommandData bgm;
  bgm.m_nKind = CMD_BGM;
  bgm.m_Params = {1};
  flow.m_Commands = {move, sword, bgm};
  std::vector<Bytes> seeds;
  for (int v : {120, 131, 160, 163, 200, CURRENT_DATA_VERSION}) {
    g_nDataVersion = v;
    const std::vector<unsigned char> b = flow.SaveBytes();
    seeds.emplace_back(b.begin(), b.end());
  }
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
