// The world-map menu on the scene driver with the generated project: the save list and where it
// opens, a save and its refreshed entry, failed writes, the autosave switch with and without a
// slot, the way to the title, the total score line, and the picture of each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "data/save_slots.h"
#include "data/system_data.h"
#include "dd/golden_image.h"
#include "game/scene_driver.h"
#include "modes/map_menu_scene.h"
#include "modes/title_scene.h"
#include "modes/world_map_scene.h"
#include "platform/core/local_time.h"
#include "project_fixture.h"
#include "scripted_keys.h"
#include "scene/menu_cursor.h"
#include "scene/scene.h"

namespace {

using namespace gametest::keys;

using Bytes = std::vector<char>;


constexpr int kMenuState = 1;
constexpr int kSaveState = 2;
constexpr int kAutoSaveState = 3;
constexpr int kToTitleState = 5;

plat::SYSTEMTIME TimeOf(std::uint16_t wHour, std::uint16_t wMinute) {
  plat::SYSTEMTIME t;
  t.wYear = 2026;
  t.wMonth = 5;
  t.wDay = 14;
  t.wDayOfWeek = 4;
  t.wHour = wHour;
  t.wMinute = wMinute;
  return t;
}

bool SameTime(const plat::SYSTEMTIME& a, const plat::SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

Bytes ReadFile(const std::string& strOsPath) {
  std::ifstream in(strOsPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rows [top, bottom) of a picture in which it differs from another of the same size.
struct cRows {
  int nTop = -1;
  int nBottom = -1;
};
cRows DifferingRows(const qmtest::XrgbPicture& a, const qmtest::XrgbPicture& b) {
  cRows rows;
  for (int y = 0; y < a.nHeight; ++y) {
    for (int x = 0; x < a.nWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * a.nWidth + x);
      if (a.pixels[i] == b.pixels[i]) continue;
      if (rows.nTop < 0) rows.nTop = y;
      rows.nBottom = y + 1;
      break;
    }
  }
  return rows;
}

// Whether any pixel of rows [y0, y1) differs from the picture's top-left pixel (the fill).
bool PaintedBetween(const qmtest::XrgbPicture& picture, int y0, int y1) {
  const std::uint32_t fill = picture.pixels.at(0);
  const auto first = picture.pixels.begin() + y0 * picture.nWidth;
  const auto last = picture.pixels.begin() + y1 * picture.nWidth;
  return std::any_of(first, last, [fill](std::uint32_t p) { return p != fill; });
}

class MapMenuPathsTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetLocalTimeForTests(TimeOf(10, 15)); }
  void TearDown() override {
    driver.reset();
    plat::SetLocalTimeForTests(std::nullopt);
    g_nTitleChoice = 0;
    g_nPlayMode = PLAYMODE_STORY;
  }

  // A new story game on the generated project.
  void Load(cDriverDisplay display = {}) {
    ASSERT_FALSE(gametest::GeneratedProject().empty());
    driver.emplace();
    std::string strError;
    ASSERT_TRUE(driver->LoadProject(gametest::GeneratedProject(), strError, display)) << strError;
    g_nTitleChoice = 0;
    g_nPlayMode = PLAYMODE_STORY;
    ResetGameData();
    ResetMapRunValues();
  }
  // The menu opened from the map and run until its first frame that takes keys.
  void OpenMenu() {
    driver->Start(SCENE_WORLDMAP_MENU);
    g_SceneManager.m_nPrevScene = SCENE_WORLDMAP;
    ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return Menu(d) && Menu(d)->m_nState == kMenuState; },
                                  60));
    driver->Step();
  }
  static cMapMenuScene* Menu(const cSceneDriver& d) { return dynamic_cast<cMapMenuScene*>(d.Scene()); }
  cMapMenuScene* Menu() const { return Menu(*driver); }
  void Press(const std::vector<cInputWords>& presses) { gametest::Press(*driver, presses); }
  // The sounds requested by the presses.
  std::vector<int> SoundsOf(const std::vector<cInputWords>& presses) {
    const std::size_t nBefore = driver->SoundRequests().size();
    Press(presses);
    const std::vector<int>& sounds = driver->SoundRequests();
    return std::vector<int>(sounds.begin() + static_cast<std::ptrdiff_t>(nBefore), sounds.end());
  }
  const CURSORSTATE& Cursor() const { return *g_MenuCursor.m_pState; }
  std::string Os(const std::string& strRelative) const { return driver->ProjectFolder() + "/" + strRelative; }
  std::string SlotOs(int nSlot) const {
    std::string strPath;
    MakeSlotPath(strPath, nSlot);
    std::replace(strPath.begin(), strPath.end(), '\\', '/');
    return Os(strPath);
  }
  // The story folder's files, by name.
  std::vector<std::string> StoryFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Os("user_data/story"), ec)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // A slot file written before the menu opens, saved at hour:minute with the hero at column nMapX.
  void WriteOldSlot(int nSlot, std::uint16_t wHour, std::uint16_t wMinute, int nMapX) {
    plat::SetLocalTimeForTests(TimeOf(wHour, wMinute));
    cProgressData old = g_LiveProgress;
    old.m_nMapX = nMapX;
    cArray<SAVESLOTENTRY> list(static_cast<std::size_t>(kSaveSlotCount));
    ASSERT_EQ(SaveToSlot(old, list, nSlot), 1);
    plat::SetLocalTimeForTests(TimeOf(10, 15));
  }
  qmtest::XrgbPicture Frame() const { return qmtest::SurfacePicture(driver->PresentedFrame(), 640, 480); }

  std::optional<cSceneDriver> driver;
};

// A new game has no slot saved last: the list opens on row 0 at the list's top; after a save into
// slot 4 the next list opens on slot 4, scrolled so that it is the first row shown.
TEST_F(MapMenuPathsTest, TheSaveListOpensOnRowZeroThenOnTheSlotSavedLast) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  EXPECT_EQ(SoundsOf({{0, kButton1}}), std::vector<int>{1});
  ASSERT_EQ(Menu()->m_nState, kSaveState);
  EXPECT_EQ(Cursor().m_nRow, 0);
  EXPECT_EQ(Cursor().m_nX, 152);
  EXPECT_EQ(Cursor().m_nY, 160);
  EXPECT_EQ(Menu()->m_nSlotTop, 0);
  EXPECT_EQ(Menu()->m_nSlotRows, 10);

  Press({{kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {0, kButton1}, {kUp, 0}});
  EXPECT_EQ(SoundsOf({{0, kButton1}}), std::vector<int>{5});
  EXPECT_EQ(g_LiveProgress.m_nSaveSlot, 4);
  EXPECT_EQ(StoryFiles(), std::vector<std::string>{"Story05.dat"});
  EXPECT_EQ(SoundsOf({{0, kButton2}}), std::vector<int>{2});
  ASSERT_EQ(Menu()->m_nState, kMenuState);
  EXPECT_EQ(Cursor().m_nRow, 0);  // on "セーブ"

  Press({{0, kButton1}});
  EXPECT_EQ(Cursor().m_nRow, 4);
  EXPECT_EQ(Menu()->m_nSlotTop, 4);
  EXPECT_EQ(Cursor().m_nY, 160);
  EXPECT_TRUE(driver->Boxes().empty());
}

// Saving over an older save: the slot's row shows the new time at once, the list stays open on
// the slot, and the file holds the live progress with that time and that slot.
TEST_F(MapMenuPathsTest, ASaveRefreshesItsEntryAndStaysOnTheList) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(WriteOldSlot(4, 9, 5, 3));
  g_LiveProgress.m_nMapX = 7;
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  Press({{0, kButton1}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}});
  ASSERT_EQ(Cursor().m_nRow, 4);
  EXPECT_TRUE(SameTime(g_SaveSlots.At(4).stSaved, TimeOf(9, 5)));
  const qmtest::XrgbPicture before = Frame();

  Press({{0, kButton1}, {kUp, 0}, {0, kButton1}});
  EXPECT_EQ(Menu()->m_nState, kSaveState);
  EXPECT_EQ(Menu()->m_nStep, 1);
  EXPECT_EQ(Cursor().m_nRow, 4);
  EXPECT_TRUE(SameTime(g_SaveSlots.At(4).stSaved, TimeOf(10, 15)));
  // Only the slot's row of the list changed (rows 16 pixels from y 160).
  const cRows changed = DifferingRows(before, Frame());
  EXPECT_GE(changed.nTop, 160 + 4 * 16);
  EXPECT_LE(changed.nBottom, 160 + 5 * 16);
  EXPECT_GT(changed.nBottom, changed.nTop);

  cArray<SAVESLOTENTRY> fromFiles(static_cast<std::size_t>(kSaveSlotCount));
  BuildSaveSlotList(fromFiles);
  EXPECT_EQ(fromFiles.At(4).bUsed, 1);
  EXPECT_TRUE(SameTime(fromFiles.At(4).stSaved, TimeOf(10, 15)));
  cProgressData saved;
  ASSERT_EQ(LoadFromSlot(saved, 4), 1);
  EXPECT_EQ(saved.m_nMapX, 7);
  EXPECT_EQ(saved.m_nSaveSlot, 4);
  EXPECT_TRUE(driver->Boxes().empty());
}

// A write that cannot be made (a folder in the way of the slot's temporary file): SE 3, the box
// with the slot's path, the old file byte for byte, its entry, the slot saved last and the
// autosave switch as they were.
TEST_F(MapMenuPathsTest, AFailedWriteKeepsTheOldFileAndTheEntry) {
  struct Case {
    const char* szWhat;
    int nSaveSlot;                       // the slot saved last before the write
    std::vector<cInputWords> toDecide;   // from the menu up to the deciding press
    std::vector<int> sounds;             // of the deciding press
    int nStateAfter;
    bool bListed;                        // the list is open, the slot's old entry on it
  };
  const Case cases[] = {
      {"the save list", 0, {{0, kButton1}, {kDown, 0}, {kDown, 0}, {0, kButton1}, {kUp, 0}}, {3}, kSaveState, true},
      {"autosave ON", 2, {{kDown, 0}, {0, kButton1}, {kUp, 0}}, {1, 3}, kMenuState, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szWhat);
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(WriteOldSlot(2, 9, 5, 3));
    const Bytes old = ReadFile(SlotOs(2));
    ASSERT_FALSE(old.empty());
    std::filesystem::create_directory(SlotOs(2) + ".tmp");
    g_LiveProgress.m_nSaveSlot = c.nSaveSlot;
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    Press(c.toDecide);
    const SAVESLOTENTRY entry = g_SaveSlots.At(2);
    EXPECT_EQ(entry.bUsed, c.bListed ? 1 : 0);
    EXPECT_EQ(SoundsOf({{0, kButton1}}), c.sounds);
    const std::vector<cRecordingBoxService::Box> boxes = driver->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, "user_data\\story\\Story03.dat の保存に失敗しました！");
    EXPECT_EQ(ReadFile(SlotOs(2)), old);
    EXPECT_EQ(g_SaveSlots.At(2).bUsed, entry.bUsed);
    EXPECT_TRUE(SameTime(g_SaveSlots.At(2).stSaved, entry.stSaved));
    EXPECT_EQ(g_LiveProgress.m_nSaveSlot, c.nSaveSlot);
    EXPECT_EQ(g_LiveProgress.m_bAutoSave, 0);
    EXPECT_EQ(Menu()->m_nState, c.nStateAfter);
    driver->StepN(5);
    EXPECT_FALSE(driver->CloseRequested());
    EXPECT_EQ(driver->Boxes().size(), 1u);
    driver.reset();
  }
}

// Before any save the autosave entry shows word 16 in its box at y 232 and no cursor; either
// button leaves it on the autosave entry, with no file written and nothing changed.
TEST_F(MapMenuPathsTest, AutosaveWithoutASlotShowsTheWordAndChangesNothing) {
  struct Case {
    std::uint16_t wButton;
    int nSound;
  };
  const Case cases[] = {{kButton1, 1}, {kButton2, 2}};
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  Press({{kDown, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wButton);
    Press({{0, kButton1}});
    ASSERT_EQ(Menu()->m_nState, kAutoSaveState);
    EXPECT_EQ(Menu()->m_nStep, 2);
    // The word's box (its frame one pixel outside) is all that is drawn.
    std::string strText;
    int nW = 0, nH = 0;
    g_SystemData.MakeTextList(16, 1, 0, strText, nW, nH);
    ASSERT_GT(nH, 0);
    const qmtest::XrgbPicture frame = Frame();
    EXPECT_FALSE(PaintedBetween(frame, 0, 231));
    EXPECT_TRUE(PaintedBetween(frame, 232, 232 + nH));
    EXPECT_FALSE(PaintedBetween(frame, 232 + nH + 1, 480));

    EXPECT_EQ(SoundsOf({{0, c.wButton}}), std::vector<int>{c.nSound});
    EXPECT_EQ(Menu()->m_nState, kMenuState);
    EXPECT_EQ(Cursor().m_nRow, 1);
    EXPECT_EQ(g_LiveProgress.m_bAutoSave, 0);
    EXPECT_EQ(g_LiveProgress.m_nSaveSlot, -1);
    EXPECT_TRUE(StoryFiles().empty());
  }
  EXPECT_TRUE(driver->Boxes().empty());
}

// After a save into slot 2, ON saves that slot at once with the switch on in the file; OFF then
// writes nothing (the file stays byte for byte, though the clock moved on).
TEST_F(MapMenuPathsTest, AutosaveOnSavesTheSlotWithTheSwitchAndOffWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  Press({{0, kButton1}, {kDown, 0}, {kDown, 0}, {0, kButton1}, {kUp, 0}, {0, kButton1}, {0, kButton2}});
  ASSERT_EQ(g_LiveProgress.m_nSaveSlot, 2);
  cProgressData saved;
  ASSERT_EQ(LoadFromSlot(saved, 2), 1);
  EXPECT_EQ(saved.m_bAutoSave, 0);

  plat::SetLocalTimeForTests(TimeOf(11, 30));
  Press({{kDown, 0}, {0, kButton1}});
  ASSERT_EQ(Menu()->m_nState, kAutoSaveState);
  EXPECT_EQ(Cursor().m_nRow, 1);  // the switch is off
  EXPECT_EQ(SoundsOf({{kUp, 0}, {0, kButton1}}), (std::vector<int>{0, 1}));
  EXPECT_EQ(Menu()->m_nState, kMenuState);
  EXPECT_EQ(g_LiveProgress.m_bAutoSave, 1);
  ASSERT_EQ(LoadFromSlot(saved, 2), 1);
  EXPECT_EQ(saved.m_bAutoSave, 1);
  EXPECT_EQ(saved.m_nSaveSlot, 2);
  EXPECT_TRUE(SameTime(saved.m_SaveTime, TimeOf(11, 30)));
  EXPECT_TRUE(SameTime(g_SaveSlots.At(2).stSaved, TimeOf(11, 30)));

  plat::SetLocalTimeForTests(TimeOf(12, 45));
  const Bytes onBytes = ReadFile(SlotOs(2));
  Press({{0, kButton1}});
  EXPECT_EQ(Cursor().m_nRow, 0);  // the switch is on
  Press({{kDown, 0}, {0, kButton1}});
  EXPECT_EQ(Menu()->m_nState, kMenuState);
  EXPECT_EQ(g_LiveProgress.m_bAutoSave, 0);
  EXPECT_EQ(ReadFile(SlotOs(2)), onBytes);
  EXPECT_EQ(StoryFiles(), std::vector<std::string>{"Story03.dat"});
  EXPECT_TRUE(driver->Boxes().empty());
}

// "タイトルへ" opens on "やっぱりやめる"; row 0 fades out to the title, which follows the menu.
TEST_F(MapMenuPathsTest, ToTitleOpensOnStayAndRowZeroFadesToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  Press({{kDown, 0}, {kDown, 0}, {kDown, 0}, {0, kButton1}});
  ASSERT_EQ(Menu()->m_nState, kToTitleState);
  EXPECT_EQ(Cursor().m_nRow, 1);
  EXPECT_EQ(Cursor().m_nY, 224 + 16);
  EXPECT_EQ(SoundsOf({{kUp, 0}, {0, kButton1}}), (std::vector<int>{0, 1}));
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_TITLE; }, 20));
  EXPECT_EQ(driver->SceneSwitches().back(), SCENE_TITLE);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENE_WORLDMAP_MENU);
  EXPECT_TRUE(StoryFiles().empty());
  EXPECT_TRUE(driver->Boxes().empty());
}

// The total score line (its box at y 260, below the menu box's last row at 256) shows only with the system data's switch and a total above 0.
TEST_F(MapMenuPathsTest, TheTotalLineIsHiddenForAZeroTotal) {
  struct Case {
    int nTotal;
    int bSwitch;
    bool bShown;
  };
  const Case cases[] = {{0, 1, false}, {1200, 1, true}, {1, 1, true}, {1200, 0, false}};
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "total " << c.nTotal << " switch " << c.bSwitch);
    g_LiveProgress.m_nBestTotal = c.nTotal;
    g_SystemData.m_bMapMenuShowTotal = c.bSwitch;
    driver->Step();
    EXPECT_EQ(PaintedBetween(Frame(), 258, 280), c.bShown);
  }
}

// ---- Pictures

class MapMenuPictureTest : public MapMenuPathsTest, public ::testing::WithParamInterface<cDriverDisplay> {
 protected:
  ::testing::AssertionResult Matches(const char* szState) const {
    const std::string name = std::string("mapmenu_") + szState + "_" + (GetParam().bD3D ? "D3D" : "DD") +
                             std::to_string(GetParam().nBpp);
    return qmtest::MatchesGolden("scenes", name, Frame());
  }
};

TEST_P(MapMenuPictureTest, EachStateOfTheMenu) {
  ASSERT_NO_FATAL_FAILURE(Load(GetParam()));
  ASSERT_NO_FATAL_FAILURE(WriteOldSlot(0, 9, 5, 3));
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  EXPECT_TRUE(Matches("nototal"));
  // Autosave before any save: word 16.
  Press({{kDown, 0}, {0, kButton1}});
  ASSERT_EQ(Menu()->m_nStep, 2);
  EXPECT_TRUE(Matches("noslot"));
  // The save list: slot 1 saved before, the confirm box over slot 3, then slot 3 saved.
  Press({{0, kButton2}, {kUp, 0}, {0, kButton1}, {kDown, 0}, {kDown, 0}, {0, kButton1}});
  ASSERT_EQ(Menu()->m_nStep, 2);
  EXPECT_TRUE(Matches("saveconfirm"));
  Press({{kUp, 0}, {0, kButton1}});
  ASSERT_EQ(Menu()->m_nStep, 1);
  EXPECT_TRUE(Matches("savelist"));
  // The autosave switch, off.
  Press({{0, kButton2}, {kDown, 0}, {0, kButton1}});
  ASSERT_EQ(Menu()->m_nState, kAutoSaveState);
  ASSERT_EQ(Menu()->m_nStep, 1);
  EXPECT_TRUE(Matches("autosave"));
  // To the title, on "やっぱりやめる".
  Press({{0, kButton2}, {kDown, 0}, {kDown, 0}, {0, kButton1}});
  ASSERT_EQ(Menu()->m_nState, kToTitleState);
  EXPECT_TRUE(Matches("totitle"));
}

INSTANTIATE_TEST_SUITE_P(Modes, MapMenuPictureTest, ::testing::Values(cDriverDisplay{1, 32}, cDriverDisplay{0, 8}),
                         [](const ::testing::TestParamInfo<cDriverDisplay>& mode) {
                           return std::string(mode.param.bD3D ? "D3D" : "DD") + std::to_string(mode.param.nBpp);
                         });

}  // namespace
