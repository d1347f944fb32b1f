// Fuzz target: the SwordType.dat database file.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh database for each input, so the read starts from default tables, not the previous
  // input's.
  cDatabase db;
  fuzz::Table(&cDatabase::m_SwordType, db, data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() { return fuzz::TableSeeds("swordtype", &cDatabase::m_SwordType); }
