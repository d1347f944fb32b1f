// Fuzz target: the AnimeSet.dat database file.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cDatabase db;
  fuzz::Table(&cDatabase::m_AnimeSet, db, data, size);
  return 0;
}

std::vector<Bytes> FuzzSeeds() { return fuzz::TableSeeds("animeset", &cDatabase::m_AnimeSet); }
