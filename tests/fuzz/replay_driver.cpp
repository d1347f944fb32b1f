// Runs one fuzz target without libFuzzer: over its seed corpus, over a fixed-seed deterministic set
// of mutations of every seed (every truncation, bit flips, inserted and removed bytes, huge counts),
// and over any corpus files or folders named on the command line. Every single allocation is
// checked against a budget proportional to the input, so that a count read from a file cannot
// make the reader allocate more than the file can hold.
//
//   fuzz_KIND [--write-corpus DIR] [FILE-OR-FOLDER...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

double Seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ---- allocation budget ----

std::size_t g_nBudget = 0;  // 0: not checking
std::size_t g_nLargest = 0;

void* Allocate(std::size_t n) {
  if (g_nBudget && n > g_nBudget) {
    std::fprintf(stderr, "fuzz: one allocation of %zu bytes exceeds the budget of %zu\n", n, g_nBudget);
    std::abort();
  }
  if (n > g_nLargest) g_nLargest = n;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// ---- deterministic mutations ----

class cRandom {
 public:
  explicit cRandom(std::uint64_t seed) : m_n(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (m_n += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return n ? static_cast<std::size_t>(Next() % n) : 0; }

 private:
  std::uint64_t m_n;
};

constexpr std::uint32_t kHugeWords[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x40000000u,
                                        0x10000000u, 0x00010000u, 0x00000000u, 0x00000001u};

void PutWord(Bytes& b, std::size_t at, std::uint32_t w) {
  for (int i = 0; i < 4 && at + static_cast<std::size_t>(i) < b.size(); ++i) {
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (8 * i));
  }
}

void Mutate(Bytes& b, cRandom& rnd) {
  switch (rnd.Below(6)) {
    case 0:  // flip one bit
      if (!b.empty()) b[rnd.Below(b.size())] ^= static_cast<std::uint8_t>(1u << rnd.Below(8));
      break;
    case 1:  // set one byte
      if (!b.empty()) b[rnd.Below(b.size())] = static_cast<std::uint8_t>(rnd.Next());
      break;
    case 2: {  // insert up to 8 bytes
      const std::size_t at = rnd.Below(b.size() + 1);
      const std::size_t n = 1 + rnd.Below(8);
      for (std::size_t i = 0; i < n; ++i) b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rnd.Next()));
      break;
    }
    case 3: {  // remove up to 8 bytes
      if (b.empty()) break;
      const std::size_t at = rnd.Below(b.size());
      const std::size_t n = std::min(b.size() - at, 1 + rnd.Below(8));
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
      break;
    }
    case 4: {  // duplicate a piece
      if (b.empty()) break;
      const std::size_t from = rnd.Below(b.size());
      const std::size_t n = std::min(b.size() - from, 1 + rnd.Below(64));
      const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
      const std::size_t at = rnd.Below(b.size() + 1);
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
      break;
    }
    default:  // a huge or edge value where a count or a length may be
      if (b.size() >= 4) PutWord(b, rnd.Below(b.size() - 3), kHugeWords[rnd.Below(std::size(kHugeWords))]);
      break;
  }
}

struct Totals {
  std::size_t nInputs = 0;
  std::size_t nLargestInput = 0;
};

void RunOne(const Bytes& input, Totals& totals) {
  // A generous allowance for the fixed costs, plus a small multiple of what the file holds.
  g_nBudget = (1u << 20) + 64 * input.size();
  LLVMFuzzerTestOneInput(input.data(), input.size());
  g_nBudget = 0;
  ++totals.nInputs;
  if (input.size() > totals.nLargestInput) totals.nLargestInput = input.size();
}

constexpr std::size_t kRandomMutations = 1500;
constexpr std::size_t kWordOverwrites = 400;
constexpr std::size_t kTruncationsMax = 4096;

void RunMutations(const Bytes& seed, std::uint64_t nSeedIndex, Totals& totals) {
  // Every truncation (evenly spaced for a long seed).
  const std::size_t nStep = seed.size() > kTruncationsMax ? seed.size() / kTruncationsMax : 1;
  for (std::size_t n = 0; n < seed.size(); n += nStep) RunOne(Bytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n)), totals);

  cRandom rnd(0x51A7E5EEDull + nSeedIndex);
  for (std::size_t i = 0; i < kWordOverwrites && seed.size() >= 4; ++i) {
    Bytes b = seed;
    PutWord(b, rnd.Below(seed.size() - 3), kHugeWords[rnd.Below(std::size(kHugeWords))]);
    RunOne(b, totals);
  }
  for (std::size_t i = 0; i < kRandomMutations; ++i) {
    Bytes b = seed;
    const std::size_t nOps = 1 + rnd.Below(3);
    for (std::size_t k = 0; k < nOps; ++k) Mutate(b, rnd);
    RunOne(b, totals);
  }
}

Bytes ReadWholeFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int WriteCorpus(const std::vector<Bytes>& seeds, const std::string& strDir, const char* szProgram) {
  std::filesystem::create_directories(strDir);
  const std::string strStem = std::filesystem::path(szProgram).filename().string();
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(std::filesystem::path(strDir) / (strStem + "-" + std::to_string(i)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    if (!out) return 1;
  }
  return 0;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  const double dStart = Seconds();
  const std::vector<Bytes> seeds = FuzzSeeds();
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write-corpus" && i + 1 < argc) return WriteCorpus(seeds, argv[++i], argv[0]);
    corpus.push_back(arg);
  }

  Totals totals;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    RunOne(seeds[i], totals);
    RunMutations(seeds[i], i, totals);
  }
  for (const std::string& strPath : corpus) {
    if (std::filesystem::is_directory(strPath)) {
      for (const auto& entry : std::filesystem::directory_iterator(strPath)) {
        if (entry.is_regular_file()) RunOne(ReadWholeFile(entry.path()), totals);
      }
    } else {
      RunOne(ReadWholeFile(strPath), totals);
    }
  }
  const double dSeconds = Seconds() - dStart;
  std::printf("%zu seeds, %zu inputs (largest %zu bytes), largest allocation %zu bytes, %.2f s\n", seeds.size(),
              totals.nInputs, totals.nLargestInput, g_nLargest, dSeconds);
  return 0;
}
