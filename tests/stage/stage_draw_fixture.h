// A display opened in one of the five modes (qmtest::DisplayTest) with a stage-play scene on a
// 40 x 30 stage (stagetest::StageFixture), system surfaces loaded from pictures built in code and
// released again, and the stage's background layers put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "data/stage_data.h"
#include "dd/dd_surface.h"
#include "dd/paint_fixture.h"
#include "stage/stage_fixture.h"

namespace stagetest {

class StageDrawTest : public qmtest::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    savedBackgrounds_ = g_StageData.m_vBackgrounds;
    scopedBoxes_.emplace(boxes_);
    stage_.emplace();
  }
  void TearDown() override {
    stage_.reset();
    scopedBoxes_.reset();
    for (int i : loaded_) DDReleaseSurface(&g_SystemSurface[i]);
    g_StageData.m_vBackgrounds = savedBackgrounds_;
    DisplayTest::TearDown();
  }

  cStageScene& Scene() { return stage_->m_Scene; }

  // System surface `index` loaded from an 8-bit picture of palette numbers.
  void LoadSystem(int index, int w, int h, const qmtest::PixelFn& pixel, int bColorKey = 1) {
    const std::string path = WriteFile("sys" + std::to_string(index) + ".bmp", qmtest::IndexedBmp(w, h, pixel));
    DDReleaseSurface(&g_SystemSurface[index]);
    ASSERT_EQ(DDCreateSurfaceFromFile(&g_SystemSurface[index], path.c_str(), bColorKey, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
    loaded_.push_back(index);
  }
  // System surface `index` as an empty surface.
  void MakeSystem(int index, int w, int h, int bColorKey, int nMemory) {
    DDReleaseSurface(&g_SystemSurface[index]);
    ASSERT_TRUE(DDCreateSurface(&g_SystemSurface[index], w, h, bColorKey, nMemory, 0, 0, 0));
    loaded_.push_back(index);
  }

  std::optional<StageFixture> stage_;
  cRecordingBoxService boxes_;

 private:
  cArray<cBackgroundData> savedBackgrounds_;
  std::vector<int> loaded_;
  std::optional<cScopedBoxService> scopedBoxes_;
};

}  // namespace stagetest
