#include <gtest/gtest.h>

#include "stage/stage_fixture.h"

namespace {

using stagetest::StageFixture;

// Erasing characters while walks of the list run leaves tombstones every walk skips; the end of
// the outermost walk removes them.
TEST(StageWorld, ErasureInsideAWalkKeepsTheWalkValid) {
  StageFixture f;
  cChara& a = f.AddChara(400, 400, 16, 16);
  cChara& b = f.AddChara(420, 400, 16, 16);
  cChara& c = f.AddChara(440, 400, 16, 16);
  const int nA = a.m_nSerial, nC = c.m_nSerial;
  std::vector<int> visited;
  {
    cStageScene::cListWalk walk(f.m_Scene);
    for (cChara& chara : g_Charas) {
      if (chara.m_bErased) continue;
      visited.push_back(chara.m_nSerial);
      if (&chara == &a) {
        // An inner pass erases the current and the next character.
        cStageScene::cListWalk inner(f.m_Scene);
        f.m_Scene.EraseCharaNode(a);
        f.m_Scene.EraseCharaNode(b);
      }
    }
    EXPECT_EQ(g_Charas.size(), 3u);
  }
  EXPECT_EQ(visited, (std::vector<int>{nA, nC}));
  ASSERT_EQ(g_Charas.size(), 1u);
  EXPECT_EQ(g_Charas.front().m_nSerial, nC);
  EXPECT_TRUE(f.m_Scene.m_Groups.At(1).size() == 1 && f.m_Scene.m_Groups.At(1).front() == &g_Charas.front());
}

}  // namespace
