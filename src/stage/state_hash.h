// The state of stage play after one play frame, as named fields, and its 64-bit hash: two runs
// that should be the same are compared frame by frame by hash, and the first differing frame is
// explained by its first differing field.
//
// A record holds the positions and speeds of every object as bit patterns, their HP, SP and flags,
// the order of every list as serials, the generator state, both scroll axes, the time limit, the
// play frames, the score, the request field, the decide hold, player 0's input words and the
// serial counters.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class cStageScene;

struct cStateField {
  std::string strName;
  std::uint64_t nValue = 0;
};

class cStateRecord {
 public:
  void AddInt(std::string_view name, std::int64_t nValue);
  // The bit pattern: -0.0 differs from 0.0, and every NaN is told apart.
  void AddDouble(std::string_view name, double dValue);

  // FNV-1a over every field's name and value, in order.
  std::uint64_t Hash() const;
  const std::vector<cStateField>& Fields() const { return m_Fields; }

 private:
  std::vector<cStateField> m_Fields;
};

// The scene's state and the program-wide objects of the stage (players, characters, items, the
// live progress record's score, player 0's input, the calling thread's generator). Erased
// characters and items waiting for the end of a walk are not part of it.
cStateRecord RecordStageState(const cStageScene& scene);

// The name of the first field whose name or value differs (a's name); a record that ends first
// differs at the other's next field. Empty when equal.
std::string FirstDifferentField(const cStateRecord& a, const cStateRecord& b);

// The first frame (from 1) where two runs' hashes differ, a run that ends first differing at its
// next frame; 0 when both are equal.
int FirstDifferentFrame(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

// 16 lower-case hexadecimal digits.
std::string HashText(std::uint64_t nHash);
