/*
 * Defines the stage's shared surface and bitmap collections and passes the surface ones, with the
 * caller's menu surfaces among them, to the frame output. The bitmap collections are not passed,
 * and the order of the calls is significant.
 */
#include "stage/stage_surfaces.h"

#include "dd/dd_frame_output.h"

DDSurfaceVector g_CharaSurfaces;
SysBitmapVector g_CharaBitmaps;
DDSurfaceVector g_SwordSurfaces;
SysBitmapVector g_SwordBitmaps;
DDSurfaceVector g_EffectSurfaces;
SysBitmapVector g_EffectBitmaps;
DDSurfaceList g_PictureSurfaces;
SysBitmapList g_PictureBitmaps;
DDSurfaceList g_MessageSurfaces;
SysBitmapList g_MessageBitmaps;

void AddStageSurfaceCollections(cDDFrameOutput& output, DDSurfaceVector& menuSurfaces) {
  output.AddSurfaceCollection(g_CharaSurfaces);
  output.AddSurfaceCollection(g_EffectSurfaces);
  output.AddSurfaceCollection(g_SwordSurfaces);
  output.AddSurfaceCollection(g_PictureSurfaces);
  output.AddSurfaceCollection(menuSurfaces);
  output.AddSurfaceCollection(g_MessageSurfaces);
}
