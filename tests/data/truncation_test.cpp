// Every database fixture loads whole, resaves stably, and is refused when cut at any byte.
#include <gtest/gtest.h>

#include "data/database.h"
#include "database_fixtures.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

template <class T>
void CheckFixture(const fx::Fixture& f) {
  RecordGlobalsGuard guard;
  const Bytes& b = f.bytes;
  cArray<T> table;
  std::string damage;
  ASSERT_EQ(LoadTableBytes(table, b.data(), b.size(), &damage), 1) << damage;
  const Bytes once = ToBytes(SaveTableBytes(table));
  cArray<T> again;
  ASSERT_EQ(LoadTableBytes(again, once.data(), once.size()), 1);
  EXPECT_EQ(ToBytes(SaveTableBytes(again)), once);
  if (f.nVersion == CURRENT_DATA_VERSION) {
    EXPECT_EQ(once, b);
  }

  for (std::size_t n = 0; n < b.size(); ++n) {
    cArray<T> cut;
    ASSERT_EQ(LoadTableBytes(cut, b.data(), n), 0) << "cut at " << n;
  }
}

void CheckKind(const fx::Fixture& f) {
  const std::string& k = f.strKind;
  if (k == "animeset") return CheckFixture<cAnimeSet>(f);
  if (k == "anime") return CheckFixture<cAnime>(f);
  if (k == "charaexc") return CheckFixture<cBmpCharaExc>(f);
  if (k == "swordtype") return CheckFixture<cSwordType>(f);
  if (k == "effect") return CheckFixture<cEffectInfo>(f);
  if (k == "charaeffect") return CheckFixture<cCharaEffectInfo>(f);
  if (k == "screffect") return CheckFixture<cScrEffectInfo>(f);
  if (k == "picture") return CheckFixture<cPictureInfo>(f);
  if (k == "sound") return CheckFixture<cSoundInfo>(f);
  if (k == "bgm") return CheckFixture<cBgmInfo>(f);
  FAIL() << "unknown kind " << k;
}

TEST(DatabaseFixtures, LoadWholeResaveStablyAndRefuseEveryCut) {
  const std::vector<fx::Fixture> all = fx::DatabaseFixtures();
  ASSERT_FALSE(all.empty());
  for (const fx::Fixture& f : all) {
    SCOPED_TRACE(f.strKind + " v" + std::to_string(f.nVersion));
    CheckKind(f);
  }
}

}  // namespace
