// The link to the game editor that started the player for test play (g_bFromEditor): the editor's
// window, class "Quillmoor" with the caption "クイルムーア", hears of the start and of the end, each
// with the player's window (platform/ipc/editor_socket.h carries them). No editor listening means
// no notice.
#pragma once

// Code 1 with the value 1. Arms the end notice.
void NotifyEditorStart();
// Code 0 with nResult: 1 a normal end, 0 the start-up failed. Sent once after each start notice,
// so an editor never hears of both ends.
void NotifyEditorEnd(int nResult);
