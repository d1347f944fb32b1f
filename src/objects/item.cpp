/*
 * Sets up an item from its definition, places it in a stage cell and copies or resizes it. Create
 * has to run before PlaceAtCell, which reads the size factor from the definition copied there.
 */
#include "objects/item.h"

#include "stage/stage_context.h"
#include "scene/scene.h"

namespace {

// Frames 0 and 1, 15 frames each, looping.
const int kItemSteps[] = {0, 15, 1, 1, 15, 1, -2, 0, 1};
const int* const kItemAnime[] = {kItemSteps, nullptr};

}  // namespace

void cItem::CopyItemFrom(const cItem& src) {
  cGameObject::CopyFrom(src);
  m_Data = src.m_Data;
  m_bCarried = src.m_bCarried;
  m_bErased = src.m_bErased;
}

void cItem::Create(int nSerial, cItemData& def, int bCarried) {
  if (def.m_nSizeFactor == 0) def.m_nSizeFactor = 1;
  m_Data = def;
  const int w = g_StageData.m_nItemW;
  const int h = g_StageData.m_nItemH;
  // The graphic offsets centre the item in a 32-pixel cell: a width of 24 gives 16 - 12 = 4.
  Init(nSerial, 0, 0, 0, m_Data.m_nGraphicNumber, kItemAnime, 0, 16 - (w >> 1), 16 - (h >> 1), w, h, 32, 32, 0, 1,
       0);
  m_bScrollSync = 0;
  m_bCarried = bCarried;
  if (bCarried) {
    m_bAppeared = 1;
  } else {
    SetSizeFactor(m_Data.m_nSizeFactor, 1);
  }
}

void cItem::PlaceAtCell(int cx, int cy) {
  const cStageContext& stage = *g_pStageScene;
  m_dX = (cx + stage.m_AxisX.m_nMargin) * 32 + m_nBaseGraphicOffsetX + 0.5;
  m_dY = m_nBaseGraphicOffsetY + (cy + stage.m_AxisY.m_nMargin) * 32;
  KeepCentreForSize(m_Data.m_nSizeFactor, 1);
  ClampX(2);
  ClampY(2);
}

void cItem::AdjustYForSize(int nNew, int nOld) {
  if (nNew == nOld) return;
  // Growth moves the item up and shrinking moves it down; from factor 1 to 3 the shift is twice
  // the sum in brackets.
  m_dY -= (nNew - nOld) * (m_nBaseHitH + m_nBaseGraphicOffsetY);
  ClampY(2);
}
