/*
 * Runs texts through the settings reader and compares the fields and the return value with what
 * the text should give. The fixture writes the text to a temporary folder, sets the defaults from
 * a key table and reads the file over them, so a field the text does not reach shows its default.
 * Expected values are written as the defaults plus a few changes. The return value tells how
 * reading stopped, not whether something was stored: 1 after an end mark or a limit, 0 when the
 * file is missing or runs out first.
 */
#include <cstring>
#include <string>

#include "base/system_ini.h"
#include "log_test_fixture.h"

namespace {

// Stands in for the system data's key record.
struct IniKey {
  // The text before the "=". It is matched by exact case, but spaces and tabs in the file's key do
  // not count.
  std::string m_strName;
  int m_nValue = 0;
  // Used for the start file only; the other keys take their default from m_nValue.
  std::string m_strValue;
};

const char* const kStartFile = "data\\stg4\\start.stg4";

// The tests change entries by position (0 Direct3D, 2 Bpp, 5 FreeStage), so a new or moved key
// means changing those indexes too.
cArray<IniKey> DefaultKeys() {
  return {{"Direct3D", 2, ""}, {"WindowMode", 0, ""}, {"Bpp", 0, ""},
          {"VSync", 2, ""},    {"ShowFps", 1, ""},    {"FreeStage", 0, kStartFile}};
}

// The same defaults as in DefaultKeys. The two must change together, because a case that expects
// {} compares the table's defaults with these.
struct IniValues {
  int nDirect3D = 2;
  int nWindowMode = 0;
  int nBpp = 0;
  int nVSync = 2;
  int nShowFps = 1;
  std::string strFreeStage = kStartFile;
};

// The result is filled by position, so the order must follow the members of IniValues. The start
// file becomes a std::string here, which makes the later comparison one of content and not of
// pointers.
IniValues ValuesOf(const SystemIni& ini) {
  return {ini.m_nDirect3D, ini.m_nWindowMode, ini.m_nBpp, ini.m_nVSync, ini.m_nShowFps, ini.m_szFreeStage};
}

void ExpectValues(const SystemIni& ini, const IniValues& expected) {
  const IniValues got = ValuesOf(ini);
  EXPECT_EQ(got.nDirect3D, expected.nDirect3D);
  EXPECT_EQ(got.nWindowMode, expected.nWindowMode);
  EXPECT_EQ(got.nBpp, expected.nBpp);
  EXPECT_EQ(got.nVSync, expected.nVSync);
  EXPECT_EQ(got.nShowFps, expected.nShowFps);
  EXPECT_EQ(got.strFreeStage, expected.strFreeStage);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
IniValues With(void (*change)(IniValues&)) {
  IniValues v;
  change(v);
  return v;
}

std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

class SystemIniFile : public ::testing::Test {
 protected:
  // Writes the file, sets the defaults from the table and reads the file over them.
  int Load(const std::string& content, const cArray<IniKey>& keys = DefaultKeys()) {
    temp.WriteFile("System.ini", content);
    // One ini serves all the cases of a loop. Without setting the defaults again, the Bpp=16 of
    // one case would still be there in the next.
    SetSystemIniDefaults(ini, keys);
    return LoadSystemIni(temp.Program("System.ini").c_str(), ini, keys);
  }

  logtest::TempFolder temp;
  SystemIni ini;
};

struct IniCase {
  const char* name;
  std::string content;
  int nResult;
  IniValues expected;
};

TEST_F(SystemIniFile, Cases) {
  using namespace std::string_literals;
  // The longest start file name that is stored. With one byte more the default stays; the name is
  // not cut.
  const std::string name259(259, 'n');
  const IniCase cases[] = {
      {"depth and end mark", "Bpp=16\nExit\n", 1, With([](IniValues& v) { v.nBpp = 16; })},
      {"no end mark: stored, but failed", "Bpp=16\n", 0, With([](IniValues& v) { v.nBpp = 16; })},
      {"Exit without its line end", "Bpp=16\nExit", 0, With([](IniValues& v) { v.nBpp = 16; })},
      {"empty file", "", 0, {}},
      {"comment after a space", "Bpp=16 depth in bits\nExit\n", 1, With([](IniValues& v) { v.nBpp = 16; })},
      {"comment after a slash", "Bpp=16//bits=8\nExit\n", 1, With([](IniValues& v) { v.nBpp = 16; })},
      {"two pairs on one line", "Bpp=16 VSync=0\nExit\n", 1, With([](IniValues& v) {
         // The value ends at the space and the rest of the line is read as a new pair, which is
         // also why "Bpp=16 Exit" ends the reading.
         v.nBpp = 16;
         v.nVSync = 0;
       })},
      {"rest of a line is Exit", "Bpp=16 Exit\nVSync=0\n", 1, With([](IniValues& v) { v.nBpp = 16; })},
      {"Exit stops reading", "Exit\nBpp=16\n", 1, {}},
      {"comment and empty lines", "; screen settings\n\n\r\n[System]\nExit\n", 1, {}},
      {"keys are exact-case", "direct3d=1\nBPP=16\nExit\n", 1, {}},
      {"spaces in and around a key", " B p p =16\n\tShow Fps\t=0\nExit\n", 1, With([](IniValues& v) {
         v.nBpp = 16;
         v.nShowFps = 0;
       })},
      {"space after = gives an empty value", "Direct3D= 1\nExit\n", 1, With([](IniValues& v) { v.nDirect3D = 0; })},
      {"signs and junk", "Bpp=-8x\nVSync=+1\nShowFps=x1\nWindowMode=1.5\nExit\n", 1, With([](IniValues& v) {
         // A number is read up to the first character that does not fit: "-8x" gives -8, "1.5"
         // gives 1, and "x1" has no leading digits and gives 0.
         v.nBpp = -8;
         v.nVSync = 1;
         v.nShowFps = 0;
         v.nWindowMode = 1;
       })},
      {"out-of-range number saturates", "Bpp=99999999999\nVSync=-99999999999\nExit\n", 1, With([](IniValues& v) {
         v.nBpp = 2147483647;
         v.nVSync = -2147483647 - 1;
       })},
      {"CR kept in values", "Bpp=16\r\nFreeStage=a.stg4\r\nExit\r\n", 1, With([](IniValues& v) {
         // The number stops before the CR, but a text value keeps it.
         v.nBpp = 16;
         v.strFreeStage = "a.stg4\r";
       })},
      {"one-character start file", "FreeStage=a\nExit\n", 1, {}},
      {"empty start file", "FreeStage=\nExit\n", 1, {}},
      {"two-character start file", "FreeStage=ab\nExit\n", 1, With([](IniValues& v) { v.strFreeStage = "ab"; })},
      {"259-byte start file", "FreeStage=" + name259 + "\nExit\n", 1, With([](IniValues& v) {
         v.strFreeStage = std::string(259, 'n');
       })},
      {"260-byte start file", "FreeStage=" + name259 + "n\nExit\n", 1, {}},
      {"byte 0 ends the file", "Bpp=16\n\0VSync=0\n"s, 1, With([](IniValues& v) { v.nBpp = 16; })},
      {"byte 0 ends a value only", "Bpp=12\0VSync=0\nExit\n"s, 1, With([](IniValues& v) {
         // A zero byte inside a value ends just that value, and the next key starts after it. At
         // the start of a line it ends the file with result 1. The s suffix keeps the bytes behind
         // the zero in the string.
         v.nBpp = 12;
         v.nVSync = 0;
       })},
      {"value ends at the end of the file", "Bpp=24", 0, With([](IniValues& v) { v.nBpp = 24; })},
      {"binary bytes", "\xff\xfe\x81=\x01\x02\n\x81\x5c\x80\x9f\nBpp\xff=1\n\x7f\n"s, 0, {}},
      {"10000th round is read", Repeat("#\n", 9999) + "Bpp=16\n", 1, With([](IniValues& v) { v.nBpp = 16; })},
      {"no 10001st round", Repeat("#\n", 10000) + "Bpp=16\nExit\n", 1, {}},
      {"5000-byte key is dropped", std::string(4997, 'k') + "Bpp=16\nVSync=1\nExit\n", 1, With([](IniValues& v) {
         // 4997 bytes and "Bpp" make a key of 5000. The whole line goes, and its tail is not taken
         // for a Bpp key of its own.
         v.nVSync = 1;
       })},
      {"5000-byte value is dropped", "VSync=" + std::string(4999, '0') + "1\nBpp=8\nExit\n", 1, With([](IniValues& v) {
         v.nBpp = 8;
       })},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.content), c.nResult);
    ExpectValues(ini, c.expected);
  }
}

TEST_F(SystemIniFile, KeyAndValueHoldAtMost2047Bytes) {
  struct Case {
    std::size_t nKeyLength;
    std::size_t nValueLength;
    bool bStored;
  };
  const Case cases[] = {{2047, 2047, true}, {2048, 2, false}, {3, 2048, false}, {2047, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nKeyLength << " / " << c.nValueLength);
    cArray<IniKey> keys = DefaultKeys();
    keys[2].m_strName = std::string(c.nKeyLength, 'K');  // the depth's key
    // Leading zeros change the length but not the number: 2047 gives 2045 zeros and "16". A length
    // below 2 would wrap the unsigned subtraction.
    const std::string value = std::string(c.nValueLength - 2, '0') + "16";
    // A pair that is too long is dropped without making the read fail, so the result is 1 for all
    // four cases.
    EXPECT_EQ(Load(keys[2].m_strName + "=" + value + "\nExit\n", keys), 1);
    EXPECT_EQ(ini.m_nBpp, c.bStored ? 16 : 0);
  }
}

TEST_F(SystemIniFile, MissingFileKeepsEverything) {
  SetSystemIniDefaults(ini, DefaultKeys());
  EXPECT_EQ(LoadSystemIni(temp.Program("System.ini").c_str(), ini, DefaultKeys()), 0);
  ExpectValues(ini, {});
}

TEST(SystemIniDefaults, TakenFromTheKeyTable) {
  struct Case {
    std::string strDefault;
    std::string strExpected;
  };
  const Case cases[] = {{"", ""}, {"a", "a"}, {std::string(259, 'd'), std::string(259, 'd')}, {std::string(260, 'd'), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strDefault.size());
    cArray<IniKey> keys = DefaultKeys();
    keys[5].m_strValue = c.strDefault;
    keys[0].m_nValue = 1;
    SystemIni ini;
    // Shows that a default of 260 bytes empties the field and does not leave the earlier text in
    // it.
    std::strcpy(ini.m_szFreeStage, "old");
    SetSystemIniDefaults(ini, keys);
    EXPECT_EQ(ini.m_nDirect3D, 1);
    EXPECT_EQ(ini.m_nVSync, 2);
    EXPECT_EQ(ini.m_nShowFps, 1);
    EXPECT_EQ(std::string(ini.m_szFreeStage), c.strExpected);
  }
}

}  // namespace
