// Fuzz target: user_data\Option.dat.
#include "data/option_data.h"
#include "fuzz_target.h"

// Reads an option record and checks that the frame colour, volume and registration mode end up in
// range whatever the file held. PlayerSwitches comes first, ahead of both loads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PlayerSwitches();
  cOptionData rec;
  // Root hands back no record, so the bytes are loaded again into rec for the checks.
  if (fuzz::Root<cOptionData>(data, size) && rec.LoadBytes(data, size)) {
    fuzz::Check(rec.m_nFrameColor >= 0 && rec.m_nFrameColor <= kFrameColorMax, "frame colour in range");
    fuzz::Check(rec.m_nSeVolume >= 0 && rec.m_nSeVolume <= kSeVolumeMax, "volume in range");
    fuzz::Check(rec.m_nRankMode >= 0 && rec.m_nRankMode <= kRankModeMax, "registration mode in range");
  }
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cOptionData def;
  const std::vector<unsigned char> b = def.SaveBytes();
  return {
      Bytes(b.begin(), b.end()),
      RecordFile(544, ByteBuilder().Fields({30, 0, 12, 9}).Texts({""})),
      RecordFile(150, ByteBuilder().Fields({3, 1, 5, 2}).Texts({"\x82\xa0\x82\xa2"})),
  };
}
