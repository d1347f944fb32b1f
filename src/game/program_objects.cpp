// The program-wide objects, constructed before WinMain in this order and destroyed after it in
// the reverse order (the window group last).
//
//  1  g_WindowGroup                 here
//  2  g_MainWindow                  here
//  3-6  thGame, thPause, thRanking, thLoader   base/thread_object.cpp
//  7  g_MenuCursor                  scene/menu_cursor.cpp
//  8  g_KeyInput                    base/key_input.cpp
// The objects of the other subsystems are defined in their own targets
// (dd, sound, data); those of stage play, the game objects and the game modes come with them:
//  9-20  the stage character, sword, effect and menu images (vectors of DDSURFACEDATA with their
//        SYSBITMAPDATA creation records), the picture and message images (lists of the same)
//  21 g_SystemSurface (69 surfaces)   22 g_Font (3 fonts)   23 g_NumberSurface (3 surfaces)
//  24 g_SystemBitmap (the 69-row table)   25 the three digit bitmap records
//  26 g_SoundEffects   27 g_SoundFiles   28 g_Bgm
//  29 g_CommonPalette   30 g_SystemData   31 g_Database
//  32-37 g_AnimePatterns, g_EffectPatterns, g_CharaEffectParam, g_ScreenEffectParam,
//        g_CharaEffectParamRev, g_ScreenEffectParamRev
//  38, 39 the current and the previous replay   40 the players   41 the block map
//  42, 43 the two object lists   44 g_StageData   45 g_StageStart   46 g_WorldMap
//  47-49 the live progress and the progress records of the current and the previous replay
//  50 g_OptionData   51 the save-slot list   52 the rankings
#include "game/main_window_proc.h"

cWindowGroup g_WindowGroup;
cMainWindow g_MainWindow;
