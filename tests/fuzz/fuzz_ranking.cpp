// Fuzz target: a ranking file (the mode's user folder, the stage name and "rkg").
#include "data/rank_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cRankFile>(data, size);
  return 0;
}

namespace {

// A file of version v with three short tables (a file of 180 or older is repaired to five).
Bytes OldRankFile(int v) {
  ByteBuilder b;
  b.I32(v).Fields({}).Texts({}).I32(3);
  for (int t = 0; t < 3; ++t) {
    b.Fields({t != 2}).Texts({}).I32(2);
    b.Fields({1, 100 * t}).Texts({"abc"}).Fields({0, 0}).Texts({""});
  }
  return b.Data();
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  cRankFile rec;
  rec.m_Tables.At(0).m_Entries.At(0).m_bValid = 1;
  rec.m_Tables.At(0).m_Entries.At(0).m_strName = "top";
  rec.m_Tables.At(0).m_Entries.At(0).m_nScore = 99999;
  const std::vector<unsigned char> b = rec.SaveBytes();
  // A newer file with fewer tables and lines than the window draws (read as five tables of 20).
  ByteBuilder shortFile;
  shortFile.I32(544).Fields({}).Texts({}).I32(2);
  for (int t = 0; t < 2; ++t) shortFile.Fields({1}).Texts({}).I32(1).Fields({1, 5}).Texts({"ab"});
  return {Bytes(b.begin(), b.end()), OldRankFile(180), OldRankFile(300), shortFile.Data()};
}
