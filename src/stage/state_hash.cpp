/*
 * Turns the state of a stage into an ordered list of named 64-bit values, and compares such lists
 * or their hashes between two runs. RecordStageState walks the scene and the global lists, while
 * small helpers append the fields of each object to one record through a cNamer. Hash then folds
 * names and values in that same order. Names and order are therefore part of the result: adding,
 * renaming or moving a field changes the hash, so only runs recorded with the same layout can be
 * compared.
 */
#include "stage/state_hash.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "base/key_input.h"
#include "data/progress_data.h"
#include "platform/core/crt_random.h"
#include "stage/stage_scene.h"

namespace {

// The standard offset basis and prime of 64-bit FNV-1a.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The XOR comes before the multiplication, as FNV-1a requires; the unsigned product wraps modulo
// 2^64.
std::uint64_t FnvByte(std::uint64_t h, unsigned char c) { return (h ^ c) * kFnvPrime; }

// Field names are built as "group[index].member".
class cNamer {
 public:
  cNamer(cStateRecord& record, std::string strPrefix) : m_Record(record), m_strPrefix(std::move(strPrefix)) {}
  void Int(const char* szName, std::int64_t n) { m_Record.AddInt(m_strPrefix + szName, n); }
  void Double(const char* szName, double d) { m_Record.AddDouble(m_strPrefix + szName, d); }

 private:
  // Held by reference, so a namer must not outlive its record.
  cStateRecord& m_Record;
  std::string m_strPrefix;
};

std::string Indexed(const char* szGroup, std::size_t nIndex) {
  // Group "player" and index 0 give "player[0].", which a namer completes to "player[0].hp".
  return std::string(szGroup) + "[" + std::to_string(nIndex) + "].";
}

void AddObject(cNamer& f, const cGameObject& obj) {
  f.Int("serial", obj.m_nSerial);
  f.Double("x", obj.m_dX);
  f.Double("y", obj.m_dY);
  f.Double("right", obj.m_dRight);
  f.Double("bottom", obj.m_dBottom);
  f.Double("vx", obj.m_dVX);
  f.Double("vy", obj.m_dVY);
  f.Double("addX", obj.m_dAddX);
  f.Double("addY", obj.m_dAddY);
  f.Int("life", obj.m_nLife);
  f.Int("facing", obj.m_nFacing);
  f.Int("team", obj.m_nTeam);
  f.Int("appeared", obj.m_bAppeared);
  f.Int("onScreen", obj.m_bOnScreen);
  f.Int("pattern", obj.m_Anim.m_nPattern);
  f.Int("patternStep", obj.m_Anim.m_nStep);
  f.Int("patternTime", obj.m_Anim.m_nTime);
}

void AddChara(cNamer& f, const cCharaBase& chara) {
  AddObject(f, chara);
  f.Int("hp", chara.m_nHP);
  f.Int("sp", chara.m_nSP);
  f.Int("dying", chara.m_bDying);
  f.Int("dyingFrames", chara.m_nDyingFrames);
  f.Int("vanish", chara.m_bVanish);
  f.Int("invincible", chara.m_nInvincible);
  f.Int("hitLeft", chara.m_bHitLeft);
  f.Int("hitRight", chara.m_bHitRight);
  f.Int("hitTop", chara.m_bHitTop);
  f.Int("hitBottom", chara.m_bHitBottom);
  f.Int("onChara", chara.m_bOnChara);
  f.Int("rideSerial", chara.m_nRideSerial);
  f.Int("falling", chara.m_bFalling);
  f.Int("jumping", chara.m_bJumping);
  f.Int("crushGrace", chara.m_nCrushGrace);
  f.Double("knockX", chara.m_dKnockX);
  f.Double("knockY", chara.m_dKnockY);
  // Pointers are recorded as serials because addresses differ between runs; -1 stands for no
  // target.
  f.Int("target", chara.m_pTarget ? chara.m_pTarget->m_nSerial : -1);
}

void AddAxis(cStateRecord& record, const char* szName, const cScrollAxis& axis) {
  cNamer f(record, std::string(szName) + ".");
  f.Double("pos", axis.m_dPos);
  f.Int("atBound", axis.m_bAtBound);
  f.Int("min", axis.m_nMin);
  f.Int("max", axis.m_nMax);
  f.Double("speed", axis.m_dSpeed);
  f.Int("auto", axis.m_bAuto);
}

// A list of pointers as its serials, in order.
template <class TList>
void AddOrder(cStateRecord& record, const std::string& strName, const TList& list) {
  // The count goes in first, so lists of different length already differ there, before their
  // entries are compared.
  record.AddInt(strName + ".count", static_cast<std::int64_t>(list.size()));
  std::size_t i = 0;
  for (const auto* p : list) record.AddInt(strName + "[" + std::to_string(i++) + "]", p->m_nSerial);
}

}  // namespace

void cStateRecord::AddInt(std::string_view name, std::int64_t nValue) {
  // Negative values keep their two's complement bits, so -1 is stored as 64 set bits.
  m_Fields.push_back({std::string(name), static_cast<std::uint64_t>(nValue)});
}

void cStateRecord::AddDouble(std::string_view name, double dValue) {
  m_Fields.push_back({std::string(name), std::bit_cast<std::uint64_t>(dValue)});
}

std::uint64_t cStateRecord::Hash() const {
  std::uint64_t h = kFnvOffset;
  for (const cStateField& field : m_Fields) {
    for (const char c : field.strName) h = FnvByte(h, static_cast<unsigned char>(c));
    // The zero byte marks where the name ends, so name bytes cannot run on into value bytes.
    h = FnvByte(h, 0);
    // Shifting takes the low byte first whatever the machine's byte order: 0x0102 feeds 02, 01 and
    // then six zeros.
    for (int i = 0; i < 8; ++i) h = FnvByte(h, static_cast<unsigned char>(field.nValue >> (8 * i)));
  }
  return h;
}

cStateRecord RecordStageState(const cStageScene& scene) {
  cStateRecord record;
  {
    cNamer f(record, "scene.");
    f.Int("state", scene.m_nState);
    f.Int("step", scene.m_nStep);
    f.Int("request", scene.m_nRequest);
    f.Int("holdDecide", scene.m_bHoldDecide);
    f.Int("seed", scene.m_nRandomSeed);
    f.Int("checkHp", scene.m_bCheckHp);
    f.Int("timeLimit", scene.m_nTimeLimit);
    f.Int("noTimeLimit", scene.m_bNoTimeLimit);
    f.Int("playFrames", scene.m_nPlayFrames);
    f.Int("playTime", scene.m_nPlayTime);
    f.Int("subStepTotal", scene.m_nSubStepTotal);
    f.Int("charaSerial", scene.m_nCharaSerial);
    f.Int("itemSerial", scene.m_nItemSerial);
    f.Int("shotSerial", scene.m_nShotSerial);
  }
  record.AddInt("rand", plat::GetRandState());
  record.AddInt("score", g_LiveProgress.m_nScore);
  // Without input the two fields are absent rather than zero, so such a record differs by name
  // from one that has them.
  if (!g_KeyInput.empty()) {
    record.AddInt("input.direction", g_KeyInput[0].m_wDirection);
    record.AddInt("input.button", g_KeyInput[0].m_wButton);
  }
  AddAxis(record, "axisX", scene.m_AxisX);
  AddAxis(record, "axisY", scene.m_AxisY);

  std::size_t i = 0;
  for (const cPlayer& player : g_Players) {
    cNamer f(record, Indexed("player", i++));
    AddChara(f, player);
  }
  i = 0;
  for (const cChara& chara : g_Charas) {
    // Skipped before the index rises, so the numbering has no holes: with the second of three
    // erased, the others become chara[0] and chara[1]. The record is then the same whether or not
    // the erased node is still in the list.
    if (chara.m_bErased) continue;
    cNamer f(record, Indexed("chara", i++));
    AddChara(f, chara);
    f.Int("active", chara.m_bActive);
  }
  // Counts the recorded characters, not the list's size, which may include erased ones.
  record.AddInt("chara.count", static_cast<std::int64_t>(i));
  i = 0;
  for (const cItem& item : g_Items) {
    if (item.m_bErased) continue;
    cNamer f(record, Indexed("item", i++));
    AddObject(f, item);
  }
  record.AddInt("item.count", static_cast<std::int64_t>(i));
  i = 0;
  for (const cShot& shot : scene.m_Shots) {
    cNamer f(record, Indexed("shot", i++));
    AddObject(f, shot);
    f.Int("target", shot.m_pTarget ? shot.m_pTarget->m_nSerial : -1);
  }
  record.AddInt("shot.count", static_cast<std::int64_t>(i));
  // The hit judging walks these lists in order, so the same members in another order can lead to
  // different play.
  for (std::size_t t = 0; t < scene.m_Groups.size(); ++t) {
    AddOrder(record, "group" + std::to_string(t), scene.m_Groups[t]);
  }
  for (std::size_t t = 0; t < scene.m_TeamShots.size(); ++t) {
    AddOrder(record, "teamShots" + std::to_string(t), scene.m_TeamShots[t]);
  }
  return record;
}

std::string FirstDifferentField(const cStateRecord& a, const cStateRecord& b) {
  const std::vector<cStateField>& fa = a.Fields();
  const std::vector<cStateField>& fb = b.Fields();
  const std::size_t n = std::min(fa.size(), fb.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Names are compared as well, because an extra object in one record shifts the fields after it
    // to other positions.
    if (fa[i].strName != fb[i].strName || fa[i].nValue != fb[i].nValue) return fa[i].strName;
  }
  // n is the shorter length, so index n is the longer record's first surplus field.
  if (fa.size() > n) return fa[n].strName;
  if (fb.size() > n) return fb[n].strName;
  return {};
}

int FirstDifferentFrame(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Index 0 is frame 1, which leaves 0 free to mean equal. Runs of 5 and 3 hashes that agree on
    // the first 3 give 4.
    if (a[i] != b[i]) return static_cast<int>(i + 1);
  }
  return a.size() == b.size() ? 0 : static_cast<int>(n + 1);
}

std::string HashText(std::uint64_t nHash) {
  // Sixteen digits and the terminator.
  char sz[17];
  std::snprintf(sz, sizeof sz, "%016llx", static_cast<unsigned long long>(nHash));
  return sz;
}
