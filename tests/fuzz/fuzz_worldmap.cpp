// Fuzz target: data\WorldMap.dat.
#include "data/world_map.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cWorldMapData>(data, size);
  return 0;
}

namespace {

// A small map with points and variants, saved as a version-v file (variants lack the score test
// before 209).
Bytes SmallMapFile(int v) {
  cWorldMapData rec;
  rec.SetSize(6, 4);
  for (int i = 0; i < 24; ++i) rec.m_Grid.At(i) = i % 10;
  rec.m_Events.assign(2, cWorldEvent());
  rec.m_Events.At(0).m_nX = 1;
  rec.m_Events.At(1).m_nX = 5;
  rec.m_Events.At(1).m_nY = 3;
  rec.m_Events.At(1).m_Items.assign(2, cWorldEventItem());
  rec.m_Events.At(1).m_Items.At(0).m_nNeedScore = 100;
  rec.m_Events.At(1).m_Items.At(1).m_strStageFile = "stage";
  const int nSaved = g_nDataVersion;
  g_nDataVersion = v;
  const std::vector<unsigned char> b = rec.SaveBytes();
  g_nDataVersion = nSaved;
  return Bytes(b.begin(), b.end());
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  cWorldMapData rec;
  const std::vector<unsigned char> b = rec.SaveBytes();
  return {Bytes(b.begin(), b.end()), SmallMapFile(208), SmallMapFile(544)};
}
