// The stage's surface collections, each with its parallel bitmap entries (which the lost-device
// recovery reloads from): the dedicated character bitmaps, the swords, the effects, and the
// surfaces of shown pictures and message texts.
#pragma once
#include "dd/dd_types.h"

extern DDSurfaceVector g_CharaSurfaces;
extern SysBitmapVector g_CharaBitmaps;
extern DDSurfaceVector g_SwordSurfaces;
extern SysBitmapVector g_SwordBitmaps;
extern DDSurfaceVector g_EffectSurfaces;
extern SysBitmapVector g_EffectBitmaps;
extern DDSurfaceList g_PictureSurfaces;
extern SysBitmapList g_PictureBitmaps;
extern DDSurfaceList g_MessageSurfaces;
extern SysBitmapList g_MessageBitmaps;

class cDDFrameOutput;
// Hands the five collections and the menu scenes' work surfaces (which the menu scenes own) to
// the frame output's restore, in its order: the character bitmaps, the effects, the swords, the
// pictures, the menu scenes' surfaces, the message texts.
void AddStageSurfaceCollections(cDDFrameOutput& output, DDSurfaceVector& menuSurfaces);
