// Fuzz target: the Sound.dat database file.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cDatabase db;
  fuzz::Table(&cDatabase::m_Sound, db, data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() { return fuzz::TableSeeds("sound", &cDatabase::m_Sound); }
