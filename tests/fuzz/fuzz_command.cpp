// Fuzz target: a command (with its blocks and nested flows), as a record file of its own.
#include "data/command.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Root<cCommandData>(data, size)) return 0;
  cCommandData cmd;
  fuzz::Check(cmd.LoadBytes(data, size) == 1, "a command loads twice");
  cCommandData copy = cmd;
  fuzz::Check(copy.SaveBytes() == cmd.SaveBytes(), "a copy saves as its source");
  copy.ValidateRefs();
  return 0;
}

namespace {

cCommandData Command(int nSet, int nKind, std::initializer_list<int> params) {
  cCommandData c;
  c.m_nSet = static_cast<signed char>(nSet);
  c.m_nKind = static_cast<signed char>(nKind);
  c.m_Params = params;
  return c;
}

// Every kind whose load migrates something, and an item command with nested flows; written in the
// layout of 160 (below every parameter row), of 215 (below the block rows) and of 544.
std::vector<cCommandData> SeedCommands() {
  std::vector<cCommandData> out;
  out.push_back(Command(0, CMD_STATUS, {0, 0, 0, 0, 12, 1, 2, 5, 0, 0, 0, 0, 0, 11}));
  out.push_back(Command(0, CMD_STATUS2, {0, 6, 1}));
  out.push_back(Command(0, CMD_TARGET, {2, 1, 0, 1, 1, 0, 0, 0, 1, 5}));
  out.push_back(Command(0, CMD_PICTURE, {1, 0, 0, 0, 0, 0, 1, 100, 2, 30, 1}));
  out.push_back(Command(0, CMD_GRAPHIC, {3, 118, 0}));
  out.push_back(Command(1, 20, {1, 0}));
  out.push_back(Command(1, 14, {1, 0, 2}));
  cCommandData shot = Command(0, CMD_SHOT, {});
  shot.m_pShot = std::make_shared<cEdShot>();
  shot.m_pShot->m_nGraphic = 7;
  out.push_back(shot);
  cCommandData rush = Command(0, CMD_MOVE_RUSH, {});
  rush.m_pMove = std::make_shared<cEdMove>();
  rush.m_pMove->m_nAngle = 30;
  out.push_back(rush);
  cCommandData change = Command(1, ITEMCMD_CHANGE_FLOW, {1, 2});
  cFlowData flow = NewListFlow();
  flow.m_nID = 2;
  flow.m_Conditions.resize(1);
  flow.m_KeyConds.resize(1);
  flow.m_Commands = {Command(0, CMD_MESSAGE, {}), rush};
  flow.m_Commands.At(0).m_strText = "msg\r\n";
  change.m_Flows = {flow, flow};
  change.m_Flows.At(1).m_bRemove = 1;
  out.push_back(change);
  return out;
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  std::vector<Bytes> seeds;
  for (cCommandData& c : SeedCommands()) {
    for (int v : {160, 215, CURRENT_DATA_VERSION}) {
      g_nDataVersion = v;
      const std::vector<unsigned char> b = c.SaveBytes();
      seeds.emplace_back(b.begin(), b.end());
    }
  }
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
