/*
 * Checks how a boot record is stored and read back. The expected files are put together by hand
 * with ByteBuilder, so a change of layout shows as a byte difference, and the loading cases go
 * through a real file to see which values a cut one still delivers. Both tests set up the globals
 * guard before they make a record.
 */
#include <gtest/gtest.h>

#include "byte_builder.h"
#include "data/boot_data.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

TEST(BootData, FileIsTwentyBytes) {
  RecordGlobalsGuard guard;
  cBootData rec;
  // Twenty bytes: version 4, field count 4, two values 8, text count 4.
  EXPECT_EQ(ToBytes(rec.SaveBytes()), RecordFile(544, ByteBuilder().Fields({1, 0}).Texts({})));
  rec.m_nRenderMode = RENDER_MODE_DIRECTDRAW;
  rec.m_bNoDialog = 1;
  const Bytes b = ToBytes(rec.SaveBytes());
  EXPECT_EQ(b, RecordFile(544, ByteBuilder().Fields({0, 1}).Texts({})));
  cBootData back;
  ASSERT_EQ(back.LoadBytes(b.data(), b.size()), 1);
  EXPECT_EQ(back.m_nRenderMode, RENDER_MODE_DIRECTDRAW);
  EXPECT_EQ(back.m_bNoDialog, 1);
}

class BootFile : public datatest::DataFolderTest {};

// Missing, short or unreadable: what was not read keeps the defaults (Direct3D, ask). A mode other
// than 0 or 1 is kept as stored.
TEST_F(BootFile, ValuesNotReadKeepTheDefaults) {
  RecordGlobalsGuard guard;
  struct Case {
    const char* szWhat;
    Bytes bytes;  // empty: no file
    int nMode, bNoDialog;
  };
  const Case cases[] = {
      {"missing", {}, 1, 0},
      {"version only", ByteBuilder().I32(544).Data(), 1, 0},
      {"one of two values", ByteBuilder().I32(544).I32(2).I32(0).Data(), 0, 0},
      {"both values, no text count", ByteBuilder().I32(544).I32(2).I32(0).I32(1).Data(), 0, 1},
      {"a mode of 5", RecordFile(544, ByteBuilder().Fields({5, 1}).Texts({})), 5, 1},
      {"an old version", RecordFile(120, ByteBuilder().Fields({0, 1}).Texts({})), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szWhat);
    // "missing" has to stay the first case: nothing in this loop removes a file that an earlier
    // case wrote.
    if (!c.bytes.empty()) WriteFile("user_data/Boot.dat", c.bytes);
    cBootData rec;
    rec.LoadFile("user_data\\Boot.dat");
    EXPECT_EQ(rec.m_nRenderMode, c.nMode);
    EXPECT_EQ(rec.m_bNoDialog, c.bNoDialog);
  }
}

}  // namespace
