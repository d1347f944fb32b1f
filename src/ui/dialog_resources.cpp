/*
 * Builds the two dialog templates in code and finds them by number for cDialog::DoModal. Positions
 * and sizes are dialog units, which scale with the template's font, not pixels. The order of the
 * items is also their tab order.
 */
#include "ui/dialog_resources.h"

namespace {

using plat::DialogItemClass;
using plat::DialogTemplate;

constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";

DialogTemplate NameEntryTemplate() {
  DialogTemplate t;
  t.style = plat::WS_POPUP | plat::WS_VISIBLE | plat::DS_MODALFRAME | plat::DS_SETFONT;
  t.cx = 110;
  t.cy = 65;
  t.strFont = kDialogFont;
  t.nPointSize = 9;
  // IDC_NAME has the same number as IDC_DIRECTDRAW, which works because no template holds both.
  // The edit box scrolls sideways, so the template alone does not enforce the three characters its
  // label names.
  t.items = {
      {DialogItemClass::Static, IDC_PICTURE, "", 7, 7, 20, 21, plat::SS_BITMAP},
      {DialogItemClass::Edit, IDC_NAME, "", 75, 12, 24, 14, plat::WS_BORDER | plat::WS_TABSTOP | plat::ES_AUTOHSCROLL},
      {DialogItemClass::Button, IDC_OK, "OK", 30, 35, 50, 18, plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
      {DialogItemClass::Static, plat::IDC_STATIC, "登録名(3文字まで)", 15, 15, 56, 8, plat::SS_LEFT | plat::WS_GROUP},
  };
  return t;
}

DialogTemplate BootTemplate() {
  DialogTemplate t;
  t.style = plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CAPTION | plat::DS_MODALFRAME | plat::DS_SETFONT;
  t.cx = 222;
  t.cy = 171;
  t.strFont = kDialogFont;
  t.nPointSize = 9;
  // The two radio buttons stand next to each other in one group, so checking one clears the other.
  // WS_GROUP on the text after them ends that group.
  t.items = {
      {DialogItemClass::Static, IDC_PICTURE, "", 7, 7, 20, 21, plat::SS_BITMAP},
      {DialogItemClass::Button, IDC_OK, "ゲーム開始", 80, 105, 50, 25, plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
      {DialogItemClass::Button, IDC_CANCEL_START, "ゲーム中止", 80, 140, 50, 18, plat::BS_PUSHBUTTON | plat::WS_TABSTOP},
      {DialogItemClass::Button, plat::IDC_STATIC, "描画モード", 15, 15, 190, 55, plat::BS_GROUPBOX},
      {DialogItemClass::Button, IDC_DIRECT3D, "Direct3D", 20, 30, 42, 10, plat::BS_AUTORADIOBUTTON | plat::WS_TABSTOP},
      {DialogItemClass::Button, IDC_DIRECTDRAW, "DirectDraw", 80, 30, 45, 10, plat::BS_AUTORADIOBUTTON | plat::WS_TABSTOP},
      {DialogItemClass::Static, plat::IDC_STATIC, "詳細な設定は環境設定ファイル「System.ini」で行って下さい。", 20, 50, 177, 12,
       plat::SS_LEFT | plat::WS_GROUP},
      {DialogItemClass::Button, IDC_NO_DIALOG, "次回からこのダイアログを表示しない", 50, 85, 120, 10,
       plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP},
  };
  return t;
}

}  // namespace

const plat::DialogTemplate* FindDialogTemplate(int nResourceId) {
  // Both templates are built on the first call, whatever number is asked for, and last until the
  // program ends, so the returned pointer stays valid.
  static const DialogTemplate kNameEntry = NameEntryTemplate();
  static const DialogTemplate kBoot = BootTemplate();
  switch (nResourceId) {
    case IDD_NAMEENTRY: return &kNameEntry;
    case IDD_BOOT: return &kBoot;
    default: return nullptr;
  }
}
