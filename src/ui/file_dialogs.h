// The common open and save dialogs, and the system's three uses of them.
//
// Paths are program paths (Shift-JIS, backslashes); a chosen path is absolute. The dialogs never
// change the current folder. Filters are pairs of NUL-ended texts (description, patterns such as
// "*.a;*.b") ended by an empty text; FileFilter makes one pair.
//
// Over the 8-bit DirectDraw display both dialogs set palette entry 0 to black while they are open
// and set it again from the display's current palette (g_PaletteWork) afterwards, and from Windows
// 6.0 on they ask for a hook that leaves every message to the dialog.
#pragma once
#include <string>
#include "platform/ui/ui_types.h"

// 1 with the chosen path in szPath, 0 when cancelled. The buffer is cleared first, so a cancelled
// dialog leaves an empty path.
int OpenFileDialog(plat::HWND hOwner, char* szPath, int nBufSize, const char* szInitialDir, const char* szTitle,
                   const char* szFilter, const char* szDefExt, int bMultiSelect);
// szPath: 260 bytes. With bKeepName its text is offered as the name (a folder part in it is the
// folder shown), else it is cleared first. The extension is added to a name chosen without one.
// An existing file is asked about before it is replaced, except while the display runs on
// Direct3D.
int SaveFileDialog(plat::HWND hOwner, char* szPath, const char* szInitialDir, const char* szTitle,
                   const char* szFilter, const char* szDefExt, int bKeepName);

// Set by the display library: whether it runs on Direct3D (false until it says so).
void SetDisplayOnDirect3D(bool bDirect3D);

// One filter pair and the closing empty text: "description\0patterns\0\0".
std::string FileFilter(const char* szDescription, const char* szPatterns);

// The uses: open a stage or replay file ("data\stg4\"), open a replay file ("user_data\rpl4"),
// save a replay ("user_data\rpl4\", extension szExt, the buffer's name kept). 260-byte buffers.
int OpenStageFileDialog(plat::HWND hOwner, char* szPath);
int OpenReplayFileDialog(plat::HWND hOwner, char* szPath);
int SaveReplayFileDialog(plat::HWND hOwner, char* szPath, const char* szExt);
