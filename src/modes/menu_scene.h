// What the menu scenes share: their frame (cMenuScene::Run) and the current menu scene's work
// surfaces.
#pragma once
#include "dd/dd_surface.h"
#include "scene/scene.h"

class cMenuScene : public cScene {
 public:
  // Player 0's key repeat, then its buttons with the scene's mask (buttons 1 and 2 report once
  // per press), Init once, then the state function.
  void Run() override;

  SCENEIDS m_SceneIds;  // set by the scene's creator

 protected:
  int m_nButtonMask = 3;
};

// The work surfaces of the current menu scene with their creation records; each scene empties
// them at Init and creates its own.
extern DDSurfaceVector g_SceneSurface;
extern SysBitmapVector g_SceneBitmaps;
// Releases the work surfaces and empties both lists.
void ReleaseSceneSurfaces();
// The first work surface, or null.
DDSURFACEDATA* FirstSceneSurface();
