// A dialog template: the dialog's frame and its controls, in dialog units, as a resource script
// describes them. Texts are Shift-JIS.
//
// One dialog unit is a quarter of the dialog font's average character width horizontally and an
// eighth of its height vertically. The dialogs' 9-point Gothic face (IPA PGothic here) averages 7
// pixels over the 52 Latin letters and is 13 pixels high, so a unit is 7/4 by 13/8 pixels
// (rounded half away from zero).
#pragma once
#include <string>
#include <vector>
#include "platform/ui/ui_types.h"

namespace plat {

inline constexpr int kDialogBaseX = 7;
inline constexpr int kDialogBaseY = 13;

enum class DialogItemClass { Button, Edit, Static, ScrollBar };

struct DialogItemTemplate {
  DialogItemClass cls = DialogItemClass::Static;
  int id = IDC_STATIC;
  std::string strText;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  // Control style: the kind bits (BS_, SS_, SBS_, ES_) and WS_ bits.
  DWORD style = 0;
};

struct DialogTemplate {
  DWORD style = 0;  // WS_CAPTION gives a title bar with a close box
  int cx = 0;
  int cy = 0;
  std::string strCaption;
  std::string strFont;  // the face asked for; the platform maps it to an installed one
  int nPointSize = 9;
  std::vector<DialogItemTemplate> items;
};

// Dialog units to pixels (MapDialogRect).
constexpr int DialogUnitsToPixelsX(int du) {
  const int n = du * kDialogBaseX;
  return n >= 0 ? (n + 2) / 4 : -((-n + 2) / 4);
}
constexpr int DialogUnitsToPixelsY(int du) {
  const int n = du * kDialogBaseY;
  return n >= 0 ? (n + 4) / 8 : -((-n + 4) / 8);
}

}  // namespace plat
