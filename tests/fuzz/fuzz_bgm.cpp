// Fuzz target: the Bgm.dat database file.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cDatabase db;
  fuzz::Table(&cDatabase::m_Bgm, db, data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() { return fuzz::TableSeeds("bgm", &cDatabase::m_Bgm); }
