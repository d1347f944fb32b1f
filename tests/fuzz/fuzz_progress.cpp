// Fuzz target: a progress file (a story save slot, Challenge.dat).
#include "data/progress_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cProgressData>(data, size);
  return 0;
}

namespace {

// A file of version v (short tables; one stored hero) as that version's writer made it: the
// fields the version holds, and the carry-over switches only above 500.
Bytes OldProgressFile(int v) {
  int n = 20;
  n += v > 181 ? 2 : 0;
  n += v > 165;
  n += v > 193;
  n += v >= 190;
  n += v > 190 ? 2 : 0;
  n += v > 168;
  ByteBuilder b;
  b.I32(v).I32(n);
  for (int i = 0; i < n; ++i) b.I32(i % 5);
  b.Texts({"stage.", "bob"});
  for (int k = 0; k < 8; ++k) b.I16(k);
  if (v > 500) b.I32(2).I32s({1, 0});
  cCharaData chara;
  chara.m_strName = "hero";
  const int nSaved = g_nDataVersion;
  g_nDataVersion = v;
  const std::vector<unsigned char> c = chara.SaveBytes();
  g_nDataVersion = nSaved;
  b.I32(1).Fields({1, 2, 3, 4, 5}).Texts({}).Raw(Bytes(c.begin() + 4, c.end()));
  b.I32(1).Fields({10}).Texts({"a."});
  b.I32(2).Fields({1, 50}).Texts({}).Fields({0, 0}).Texts({});
  b.I32(3).I32s({1, 0, 1});
  b.I32(2).I32s({-5, 6});
  return b.Data();
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  cProgressData rec;
  rec.m_ClearFlag.assign(4, 1);
  rec.m_Variable.assign(3, 2);
  rec.m_NamedCount.resize(1);
  rec.m_NamedCount.At(0).m_strName = "stage.";
  const std::vector<unsigned char> b = rec.SaveBytes();
  // Values no file of this program holds (slot 120 with autosave, ranking table 9, no stored hero,
  // a short clear-flag table): read repaired.
  cProgressData foreign;
  foreign.m_nSaveSlot = 120;
  foreign.m_bAutoSave = 1;
  foreign.m_nRankingGenre = 9;
  foreign.m_SavedChara.clear();
  foreign.m_ClearFlag.resize(2);
  const std::vector<unsigned char> f = foreign.SaveBytes();
  return {Bytes(b.begin(), b.end()), OldProgressFile(165), OldProgressFile(190), OldProgressFile(500),
          Bytes(f.begin(), f.end())};
}
