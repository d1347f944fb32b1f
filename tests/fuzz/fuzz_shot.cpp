// Fuzz target: a launch block of a command, as a record file of its own.
#include "data/edit_shot.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cEdShot>(data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cEdShot shot;
  shot.m_nOrbit = SHOT_ORBIT_HOME_TARGET;
  shot.m_nOrbitParam[1] = 999;
  shot.m_nPower = 120;
  shot.m_nSettingF = 3;
  shot.m_nSword2 = -4;
  std::vector<Bytes> seeds;
  // Written in the layouts of the boundary versions.
  for (int v : {150, 158, 197, 211, 213, CURRENT_DATA_VERSION}) {
    g_nDataVersion = v;
    const std::vector<unsigned char> b = shot.SaveBytes();
    seeds.emplace_back(b.begin(), b.end());
  }
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
