// Fuzz target: data\System.dat.
#include "data/system_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Root<cSystemData>(data, size);
  return 0;
}

namespace {

// The plain members as a version-v file holds them: first and last version, width.
struct FieldSpan {
  int nFrom, nTo, nWidth;
};
constexpr int kAll = 1 << 30;
constexpr FieldSpan kFields[] = {
    {185, kAll, 4}, {0, kAll, 4},   {0, kAll, 4},   {0, kAll, 4},   {205, kAll, 4}, {170, kAll, 4},
    {113, kAll, 4}, {184, kAll, 4}, {157, kAll, 4}, {0, kAll, 4},   {191, kAll, 4}, {191, kAll, 4},
    {0, kAll, 4},   {0, kAll, 4},   {167, kAll, 4}, {167, kAll, 4}, {188, kAll, 4}, {224, kAll, 4},
    {167, kAll, 4}, {167, kAll, 4}, {188, kAll, 4}, {224, kAll, 4}, {188, kAll, 4}, {192, kAll, 4},
    {187, kAll, 4}, {187, kAll, 1}, {187, kAll, 1}, {187, kAll, 1}, {214, kAll, 4}, {221, 259, 4},
    {261, kAll, 4}, {272, kAll, 4}, {287, kAll, 4}, {515, kAll, 4}, {289, kAll, 4}, {525, kAll, 4},
};

// A System.dat of version v with short tables of every kind (the loader migrates them).
Bytes OldSystemFile(int v) {
  ByteBuilder b;
  b.I32(v);
  int n = 0;
  for (const FieldSpan& f : kFields) n += v >= f.nFrom && v <= f.nTo;
  b.I32(n);
  int i = 0;
  for (const FieldSpan& f : kFields) {
    if (v < f.nFrom || v > f.nTo) continue;
    if (f.nWidth == 1) b.I8(++i);
    else b.I32(++i % 3);
  }
  b.Texts({"title\r\n"});
  b.I32(20);
  for (int k = 0; k < 20; ++k) b.I8(k & 1);                                  // carry-over
  if (v >= 501) b.I32(2).I8(1).I8(0);                                        // lost on a miss
  b.I32(2);                                                                   // status items
  for (int k = 0; k < 2; ++k) {
    if (v >= 204) b.Fields({1, 0, 3, 1});
    else b.Fields({1, 0, 3});
    b.Texts({"s"});
  }
  b.I32(3).I32s({1, 2, 3});                                                   // start lives
  if (v >= 191) b.I32(2).I32s({1, 0});                                        // infinite lives
  if (v >= 186) b.I32(1).Fields({1}).Texts({}).I32(3).I8(1).I8(0).I8(1);      // mode ranking
  b.I32(3).Text("w0").Text("").Text("w2");                                    // words
  b.I32(1).Text("se.wav");                                                    // system sounds
  b.I32(2).I32s({1, -1});                                                     // scene music
  if (v >= 202) b.I32(1).I8(0);                                               // music loops
  for (int k = 0; k < 3; ++k) b.I32(2).Fields({1}).Texts({"m"}).Fields({0}).Texts({""});  // menus
  b.I32(4);                                                                   // System.ini keys
  for (int k = 0; k < 4; ++k) b.Fields({k == 3, 3}).Texts({"Key", ""});
  return b.Data();
}

}  // namespace

std::vector<Bytes> FuzzSeeds() {
  cSystemData rec;
  const std::vector<unsigned char> b = rec.SaveBytes();
  std::vector<Bytes> seeds = {Bytes(b.begin(), b.end())};
  for (int v : {100, 180, 240, 500}) seeds.push_back(OldSystemFile(v));
  return seeds;
}
