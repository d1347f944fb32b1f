// Shared by the fuzz targets: every target reads its input as the player reads that file, and when
// the read succeeds, saves it, reads the save back and checks that a second save is the same bytes.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>
#include "byte_builder.h"
#include "data/database.h"
#include "database_fixtures.h"

// The seed corpus of the target (defined by each target; the replay driver reads it).
std::vector<Bytes> FuzzSeeds();

namespace fuzz {

inline void Check(bool bOk, const char* szWhat) {
  if (!bOk) {
    std::fprintf(stderr, "fuzz check failed: %s\n", szWhat);
    std::abort();
  }
}

// As the player reads: carriage returns stripped, the current version written.
inline void PlayerSwitches() {
  g_nDataVersion = CURRENT_DATA_VERSION;
  g_bStripCR = 1;
}

// A database file, read over the tables the database starts with.
template <class T>
bool Table(cArray<T> cDatabase::*pTable, cDatabase& db, const std::uint8_t* data, std::size_t size) {
  PlayerSwitches();
  cArray<T>& table = db.*pTable;
  if (!LoadTableBytes(table, data, size)) return false;
  const std::vector<unsigned char> once = SaveTableBytes(table);
  cArray<T> again;
  Check(LoadTableBytes(again, once.data(), once.size()) == 1, "a saved table loads");
  Check(SaveTableBytes(again) == once, "a saved table saves the same again");
  return true;
}

// A file that holds one root record.
template <class T>
bool Root(const std::uint8_t* data, std::size_t size) {
  PlayerSwitches();
  T rec;
  if (!rec.LoadBytes(data, size)) return false;
  const std::vector<unsigned char> once = rec.SaveBytes();
  T again;
  Check(again.LoadBytes(once.data(), once.size()) == 1, "a saved record loads");
  Check(again.SaveBytes() == once, "a saved record saves the same again");
  return true;
}

// The database fixtures of one kind, and the kind's default table saved.
template <class T>
std::vector<Bytes> TableSeeds(const char* szKind, cArray<T> cDatabase::*pTable) {
  std::vector<Bytes> seeds;
  for (const fx::Fixture& f : fx::DatabaseFixtures()) {
    if (f.strKind == szKind) seeds.push_back(f.bytes);
  }
  cDatabase db;
  const std::vector<unsigned char> def = SaveTableBytes(db.*pTable);
  seeds.emplace_back(def.begin(), def.end());
  return seeds;
}

}  // namespace fuzz
