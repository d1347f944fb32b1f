// Fuzz target: a condition, as a record file of its own.
#include "data/condition.h"
#include "fuzz_target.h"

// Reads the input as one condition record. The seeds save two conditions of different kinds under
// a range of data versions, so older layouts are covered too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cCondition>(data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cCondition status;
  status.m_nKind = COND_STATUS;
  status.m_nStatus = 12;
  status.m_nValueKind = 2;
  status.m_nValueStatus = 10;
  status.m_nValueIndex = 3;
  cCondition state;
  state.m_nKind = COND_STATUS3;
  state.m_nStatus = 2;
  std::vector<Bytes> seeds;
  // Two conditions times seven versions give 14 seeds.
  for (const cCondition& c : {status, state}) {
    for (int v : {40, 100, 150, 160, 167, 205, CURRENT_DATA_VERSION}) {
      g_nDataVersion = v;
      cCondition rec = c;
      const std::vector<unsigned char> b = rec.SaveBytes();
      seeds.emplace_back(b.begin(), b.end());
    }
  }
  // The version is a global, so it is put back for later saves.
  g_nDataVersion = CURRENT_DATA_VERSION;
  return seeds;
}
