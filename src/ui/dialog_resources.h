// The program's dialog templates: 102, the name entry, and 103, the start-up choice.
#pragma once
#include "platform/ui/dialog_template.h"

inline constexpr int IDD_NAMEENTRY = 102;
inline constexpr int IDD_BOOT = 103;

// Controls of the templates.
inline constexpr int IDC_OK = 1000;         // 102 "OK"; 103 "ゲーム開始"
inline constexpr int IDC_CANCEL_START = 1001;  // 103 "ゲーム中止"
inline constexpr int IDC_DIRECT3D = 1002;
inline constexpr int IDC_DIRECTDRAW = 1003;
inline constexpr int IDC_NAME = 1003;       // 102's edit box
inline constexpr int IDC_NO_DIALOG = 1004;
inline constexpr int IDC_PICTURE = 1075;

// Null for a number that names no template.
const plat::DialogTemplate* FindDialogTemplate(int nResourceId);
