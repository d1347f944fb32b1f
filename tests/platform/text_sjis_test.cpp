#include "platform/text/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fs_temp_folder.h"

namespace {

using qmtest::Utf8;

TEST(SjisBytes, LiteralsAreShiftJis) {
  // Both characters end in 0x5C, the byte of the backslash.
  EXPECT_EQ(std::string("表"), "\x95\x5C");
  EXPECT_EQ(std::string("ソ"), "\x83\x5C");
  EXPECT_TRUE(plat::IsSjisLeadByte(0x95));
  EXPECT_TRUE(plat::IsSjisTrailByte(0x5C));
  EXPECT_FALSE(plat::IsSjisLeadByte(0xA0));  // half-width katakana start here: single bytes
  EXPECT_FALSE(plat::IsSjisLeadByte(0x5C));
  EXPECT_FALSE(plat::IsSjisTrailByte(0x7F));
  EXPECT_FALSE(plat::IsSjisTrailByte(0xFD));
}

struct RoundTrip {
  std::string sjis;
  std::string utf8;
};

TEST(SjisConversion, RoundTripsBothWays) {
  const RoundTrip cases[] = {
      {"", ""},
      {"data\\~", "data\\~"},
      {"表示ソフト", Utf8(u8"表示ソフト")},
      {"ｱｲｳ", Utf8(u8"ｱｲｳ")},              // half-width katakana, one byte each
      {"①髙～", Utf8(u8"①髙～")},          // NEC and IBM extensions, the full-width tilde
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(plat::SjisToUtf8(c.sjis), c.utf8);
    EXPECT_EQ(plat::Utf8ToSjis(c.utf8), c.sjis);
    EXPECT_EQ(plat::SjisToUtf8Lossy(c.sjis), c.utf8);
  }
}

TEST(SjisConversion, StrictFormsRefuseWhatTheOtherSideCannotHold) {
  for (const char* bad : {"\x80", "\xA0", "ok\x81", "\x81\x20", "\x85\x40", "abc\xFD"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(plat::SjisToUtf8(bad), std::nullopt);
  }
  for (const std::string& bad : {std::string("\xC3"), std::string("\xFF"), Utf8(u8"é"), Utf8(u8"表😀")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(plat::Utf8ToSjis(bad), std::nullopt);
  }
}

TEST(SjisConversion, LossyFormMarksEachBadSequenceAndGoesOn) {
  const std::string fffd = Utf8(u8"\uFFFD");
  const RoundTrip cases[] = {
      {"a\x80" "b", "a" + fffd + "b"},
      {"\x85\x40" "x", fffd + "x"},                   // an unassigned pair is one character
      {"\x81\x7F", fffd + "\x7F"},                    // a lead byte without a trail byte is one byte
      {"表\x81", Utf8(u8"表") + fffd},                // cut off after a lead byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(plat::SjisToUtf8Lossy(c.sjis), c.utf8);
  }
}

TEST(SjisConversion, ThreadsConvertAtTheSameTime) {
  const std::string sjis = "表示ソフト\\data";
  const std::string utf8 = Utf8(u8"表示ソフト\\data");
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int& failed : failures) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        if (plat::SjisToUtf8(sjis) != utf8 || plat::Utf8ToSjis(utf8) != sjis) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
