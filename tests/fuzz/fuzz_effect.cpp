// Fuzz target: the Effect.dat database file.
#include "fuzz_target.h"

// Loads the bytes into one database table and, only if that succeeds, builds the patterns and
// checks there is one for each entry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cDatabase db;
  if (fuzz::Table(&cDatabase::m_Effect, db, data, size)) {
    cArray<ANIMPATTERN> patterns;
    db.BuildEffectTables(patterns);
    fuzz::Check(patterns.size() == db.m_Effect.size(), "one pattern per effect");
  }
  return 0;
}

std::vector<Bytes> FuzzSeeds() { return fuzz::TableSeeds("effect", &cDatabase::m_Effect); }
