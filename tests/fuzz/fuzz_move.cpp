// Fuzz target: a movement block of a command, as a record file of its own.
#include "data/edit_move.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cEdMove>(data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cEdMove move;
  move.m_nSpeed = 35;
  move.m_dReverseFactor = 0.5;
  move.m_bKeepPose = 1;
  std::vector<Bytes> seeds;
  // Written in the layouts of the boundary versions.
  for (int v : {150, 158, 159, 162, CURRENT_DATA_VERSION}) {
    g_nDataVersion = v;
    const std::vector<unsigned char> b = move.SaveBytes();
    seeds.emplace_back(b.begin(), b.end());
  }
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
