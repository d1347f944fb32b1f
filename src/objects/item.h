// The run-time object of an item: a pickup placed in the stage, summoned, given by an item block or
// a shot, or carried by a computer character. It holds its own copy of the item definition.
#pragma once
#include "data/item_data.h"
#include "objects/game_object.h"

struct DDSURFACEDATA;

class cItem : public cGameObject {
 public:
  cItem() = default;
  cItem(const cItem& src) : cGameObject(src), m_Data(src.m_Data), m_bCarried(src.m_bCarried) {}
  cItem& operator=(const cItem& src) {
    if (this != &src) CopyItemFrom(src);
    return *this;
  }

  // Every member, the definition copy and its command list included.
  void CopyItemFrom(const cItem& src);
  // Set-up from a definition with a serial (a size factor 0 becomes 1 in the given definition,
  // which is then copied); a carried item keeps size factor 1 and is present at once.
  void Create(int nSerial, cItemData& def, int bCarried);
  // Places the item's box in the cell (stage cell, margins not counted).
  void PlaceAtCell(int cx, int cy);
  void AdjustYForSize(int nNew, int nOld) override;
  // The item's cell and its mark (object_drawing.cpp); bNoAdvance keeps the frame.
  void Draw(DDSURFACEDATA* lpSD, int bNoAdvance);

  cItemData m_Data;
  int m_bCarried = 0;  // created as a character's carried item
  int m_bErased = 0;   // left the item list while a walk of it runs
};
