/*
 * Refreshes player 0's keys before each state function runs, so the state sees this frame's input,
 * and keeps the work surfaces the menu scenes share.
 */
#include "modes/menu_scene.h"

#include "base/key_input.h"
#include "dd/dd_surface.h"

DDSurfaceVector g_SceneSurface;
SysBitmapVector g_SceneBitmaps;

void cMenuScene::Run() {
  cKeyInput& input = g_KeyInput.At(0);
  input.UpdateRepeat();
  input.UpdateButtons(m_nButtonMask);
  RunState();
}

void ReleaseSceneSurfaces() {
  DDReleaseSurfaceVector(g_SceneSurface);
  g_SceneSurface.clear();
  g_SceneBitmaps.clear();
}

DDSURFACEDATA* FirstSceneSurface() { return g_SceneSurface.empty() ? nullptr : &g_SceneSurface.front(); }
