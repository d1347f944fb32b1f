// Fuzz target: the CharaEffect.dat database file.
#include "fuzz_target.h"

// Loads the bytes into one database table; on success it resets the none kinds and makes the
// reversed tables before building both parameter arrays.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cDatabase db;
  if (fuzz::Table(&cDatabase::m_CharaEffect, db, data, size)) {
    db.ResetNoneEffectKinds();
    db.MakeReversedEffectTables();
    cArray<CHARAEFFECTPARAM> normal, reversed;
    db.BuildCharaEffectTables(normal, reversed);
  }
  return 0;
}

std::vector<Bytes> FuzzSeeds() { return fuzz::TableSeeds("charaeffect", &cDatabase::m_CharaEffect); }
