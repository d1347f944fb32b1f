// The whole player under Xvfb, played as the headless whole-game test plays it: はじめから, along
// the path to the meadow, through it to the flag, the result, back on the map, the menu's セーブ
// into slot 1, to the title, つづきから with slot 1; then Escape ends the program normally. Once
// with Direct3D at 32 bits and once with DirectDraw at 8 bits.
//
// The keys go the user's way (key events into the window's queue, the window's key state, the
// game's own polling), timed by frames: at each of the game's input reads a program of steps sets
// the keys for that frame and waits until the window has taken them. The frames shown in the
// window are taken at fixed points of that program and compared with golden frames.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "data/save_slots.h"
#include "data/world_map.h"
#include "dd/golden_image.h"
#include "game/scene_manager.h"
#include "modes/map_menu_scene.h"
#include "modes/title_scene.h"
#include "modes/world_map_scene.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "platform/window/front_buffer.h"
#include "platform/window/window_events.h"
#include "player_fixture.h"
#include "scripted_keys.h"
#include "scene/menu_cursor.h"
#include "scene/scene.h"
#include "stage/headless_driver.h"
#include "stage/stage_scene.h"

namespace gametest {
namespace {

using namespace gametest::keys;
using gametest::Presses;
using gametest::MeadowScript;


// Player 0's direction and button bits and the keys of the default layout that make them.
struct cKeyBit {
  bool bButton;
  std::uint16_t wBit;
  int nVirtualKey;
};
constexpr cKeyBit kKeys[] = {
    {false, 1, plat::VK_LEFT}, {false, kRight, plat::VK_RIGHT}, {false, kUp, plat::VK_UP},
    {false, kDown, plat::VK_DOWN}, {true, kButton1, 'Z'},       {true, kButton2, 'X'},
};

// What the game runs at each input read, on the game thread: wait for a state, hold keys for some
// frames, take the shown frame, check the game's state.
class cKeyProgram {
 public:
  void Until(std::string strWhat, std::function<bool()> fnDone, int nMaxFrames = 600) {
    m_Steps.push_back({Kind::Until, std::move(strWhat), std::move(fnDone), nMaxFrames, {}});
  }
  void Words(std::vector<cInputWords> words) { m_Steps.push_back({Kind::Words, "", nullptr, 0, std::move(words)}); }
  void Idle(int nFrames) { Words(std::vector<cInputWords>(static_cast<std::size_t>(nFrames))); }
  // The frame presented last (by the frame before the read).
  void Capture(std::string strName) { m_Steps.push_back({Kind::Capture, std::move(strName), nullptr, 0, {}}); }
  void Check(std::string strWhat, std::function<bool()> fnHolds) {
    m_Steps.push_back({Kind::Check, std::move(strWhat), std::move(fnHolds), 0, {}});
  }

  void OnRead() {
    cInputWords want{};
    if (!m_bDone) want = Advance();
    SyncKeys(want);
  }
  bool Done() const { return m_bDone.load(); }
  // After Done.
  std::vector<std::string> Failures() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Failures;
  }
  std::map<std::string, plat::window::Frame> Captures() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Captures;
  }

 private:
  enum class Kind { Until, Words, Capture, Check };
  struct cStep {
    Kind kind;
    std::string strName;
    std::function<bool()> fn;
    int nMaxFrames;
    std::vector<cInputWords> words;
  };

  cInputWords Advance() {
    while (m_nStep < m_Steps.size()) {
      cStep& step = m_Steps[m_nStep];
      switch (step.kind) {
        case Kind::Until:
          if (step.fn()) break;
          if (++m_nInStep > static_cast<std::size_t>(step.nMaxFrames)) {
            Fail("never reached " + step.strName + " (scene " + std::to_string(g_SceneManager.m_nScene) + ")");
          }
          return {};
        case Kind::Words:
          if (m_nInStep < step.words.size()) return step.words[m_nInStep++];
          break;
        case Kind::Capture: {
          std::lock_guard<std::mutex> lock(m_Mutex);
          m_Captures[step.strName] = plat::window::LastPresentedFrame();
          break;
        }
        case Kind::Check:
          if (!step.fn()) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Failures.push_back("does not hold: " + step.strName);
          }
          break;
      }
      ++m_nStep;
      m_nInStep = 0;
    }
    m_bDone = true;
    return {};
  }

  void Fail(const std::string& strWhy) {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Failures.push_back(strWhy);
    }
    m_nStep = m_Steps.size();
    m_bDone = true;
  }

  // Each key down or up as the word asks, through the window's event queue; back once the window
  // has taken it.
  void SyncKeys(const cInputWords& want) {
    for (const cKeyBit& key : kKeys) {
      const bool bDown = ((key.bButton ? want.wButton : want.wDirection) & key.wBit) != 0;
      if ((plat::GetAsyncKeyState(key.nVirtualKey) < 0) == bDown) continue;
      if (!plat::window::QueueKeyEvent(key.nVirtualKey, bDown)) {
        Fail("the window takes no key events");
        return;
      }
      for (int nRound = 0; (plat::GetAsyncKeyState(key.nVirtualKey) < 0) != bDown; ++nRound) {
        if (nRound > 5000) {
          Fail("the window did not take key " + std::to_string(key.nVirtualKey));
          return;
        }
        plat::Sleep(1);
      }
    }
  }

  std::vector<cStep> m_Steps;
  std::size_t m_nStep = 0;
  std::size_t m_nInStep = 0;
  std::atomic<bool> m_bDone{false};
  mutable std::mutex m_Mutex;
  std::vector<std::string> m_Failures;
  std::map<std::string, plat::window::Frame> m_Captures;
};

template <class TScene>
TScene* Current() {
  return dynamic_cast<TScene*>(g_SceneManager.GetScene(g_SceneManager.m_nScene));
}

bool TitleMenuUp() {
  const auto* pTitle = Current<cTitleScene>();
  return pTitle && pTitle->m_nState == 1;
}
bool MapUp() {
  const auto* pMap = Current<cWorldMapScene>();
  return pMap && pMap->m_nState == 1;
}
int MapState() {
  const auto* pMap = Current<cWorldMapScene>();
  return pMap ? pMap->m_nState : -1;
}
bool StageIn(int nState) {
  const auto* pStage = Current<cStageScene>();
  return pStage && pStage->m_nState == nState;
}
bool MenuUp() {
  const auto* pMenu = Current<cMapMenuScene>();
  return pMenu && pMenu->m_nState == 1;
}
bool OnTheClearedMeadow() {
  const cWorldEventItem& meadow = g_WorldMap.m_Events.At(0).m_Items.At(0);
  return g_LiveProgress.m_ClearFlag.At(meadow.m_nStage) == 1 && g_MenuCursor.m_pState->m_nCol == 7 &&
         g_MenuCursor.m_pState->m_nRow == 7;
}

// The whole game, as the headless test plays it, with the frames to compare.
void BuildWholeGame(cKeyProgram& program) {
  program.Until("the title's menu", TitleMenuUp);
  program.Idle(30);
  program.Capture("title");
  program.Words(Presses({{0, kButton1}}));  // はじめから
  program.Until("the world map", MapUp);
  program.Idle(30);
  program.Capture("worldmap");
  program.Words(Presses({{kRight, 0}, {kRight, 0}, {kRight, 0}}));
  program.Check("the meadow asks first", [] { return MapState() == 2; });
  program.Words(Presses({{kUp, 0}, {0, kButton1}}));  // ステージに挑む
  program.Until("stage play", [] { return StageIn(STAGE_PLAY); });
  std::vector<cInputWords> meadow = MeadowScript();
  const std::size_t nFirst = std::min<std::size_t>(meadow.size(), 240);
  program.Words({meadow.begin(), meadow.begin() + static_cast<std::ptrdiff_t>(nFirst)});
  program.Capture("stage");
  program.Words({meadow.begin() + static_cast<std::ptrdiff_t>(nFirst), meadow.end()});
  program.Until("the result", [] { return StageIn(STAGE_RESULT); });
  program.Idle(60);
  program.Capture("result");
  program.Words(Presses({{0, kButton1}}));
  program.Until("the world map after the clear", MapUp);
  program.Check("the meadow is cleared and the hero on it", OnTheClearedMeadow);
  // The menu: セーブ, slot 1, セーブする.
  program.Words(Presses({{0, kButton2}}));
  program.Until("the menu", MenuUp);
  program.Words(Presses({{0, kButton1}, {0, 0}, {0, kButton1}, {kUp, 0}, {0, kButton1}}));
  program.Check("slot 1 saved", [] { return g_LiveProgress.m_nSaveSlot == 0; });
  // Back, タイトルへ, タイトルへ戻る; then つづきから with slot 1.
  program.Words(Presses({{0, kButton2}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {0, kButton1}, {kUp, 0}, {0, kButton1}}));
  program.Until("the title again", TitleMenuUp);
  program.Words(Presses({{kDown, 0}, {0, kButton1}}));
  program.Check("slot 1 is listed with its save time",
                [] { return g_SaveSlots.At(0).bUsed == 1 && g_SaveSlots.At(0).bDamaged == 0 && g_SaveSlots.At(0).stSaved.wYear > 2000; });
  program.Words(Presses({{0, kButton1}}));
  program.Until("the world map from the slot", MapUp);
  program.Check("the slot brought back the clear and the cell", OnTheClearedMeadow);
}

cKeyProgram* g_pProgram = nullptr;

class WholeGameWindowTest : public PlayerTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    CopyProject();
    g_SceneManager.SetSceneFactory(nullptr);  // the game's own scenes
    m_nTitleChoice = g_nTitleChoice;
    g_nTitleChoice = 0;  // as at program start
    ResetMapRunValues();
    g_pProgram = &program;
    g_SceneManager.SetInputReader([](cKeyInput& first) {
      g_pProgram->OnRead();
      g_SceneManager.PollInput(first);
    });
  }
  void TearDown() override {
    PlayerTest::TearDown();
    g_SceneManager.SetInputReader(nullptr);
    g_pProgram = nullptr;
    g_nTitleChoice = m_nTitleChoice;
  }
  std::string Mode() const { return GetParam() == 32 ? "D3D32" : "DD8"; }

  // Until the program has run, the focus given again and again (no window manager gives it).
  void RunProgram() {
    for (int nRound = 0; !program.Done(); ++nRound) {
      ASSERT_FALSE(HasEnded()) << "the program ended; boxes: " << ::testing::PrintToString(BoxTexts());
      ASSERT_LT(nRound, 600000) << "the game stopped taking input";
      if (nRound % 100 == 0) plat::window::QueueFocusEvent(true);
      plat::Sleep(1);
    }
  }

  cKeyProgram program;
  int m_nTitleChoice = 0;
};

TEST_P(WholeGameWindowTest, FromTheTitleToASavedClearAndOnFromTheSlot) {
  WriteSystemIni(GetParam() == 32 ? "Direct3D=1\nWindowMode=1\nBpp=32\n" : "Direct3D=0\nWindowMode=0\nBpp=8\n");
  BuildWholeGame(program);
  Start(SW_SHOWDEFAULT);
  ASSERT_NO_FATAL_FAILURE(RunProgram());
  EXPECT_EQ(program.Failures(), std::vector<std::string>{});
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(CloseWithEscape(), 0);

  const std::map<std::string, plat::window::Frame> frames = program.Captures();
  for (const char* szName : {"title", "worldmap", "stage", "result"}) {
    SCOPED_TRACE(szName);
    const auto it = frames.find(szName);
    ASSERT_NE(it, frames.end());
    ASSERT_EQ(it->second.width, plat::window::kClientWidth);
    const qmtest::XrgbPicture picture{it->second.width, it->second.height, it->second.pixels};
    EXPECT_TRUE(qmtest::MatchesGolden("player", std::string(szName) + "_" + Mode(), picture));
  }
  cProgressData saved;
  ASSERT_EQ(LoadFromSlot(saved, 0), 1);
  EXPECT_EQ(saved.m_nMapX, 7);
  EXPECT_EQ(saved.m_nMapY, 7);
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeGameWindowTest, ::testing::Values(32, 8),
                         [](const ::testing::TestParamInfo<int>& mode) { return mode.param == 32 ? "D3D32" : "DD8"; });

}  // namespace
}  // namespace gametest
