// The files of the generated project, shared by make-project and its checker: names (program
// paths, relative to the project folder) and the sizes of the pictures.
#pragma once
#include <span>

struct PICTURESIZE {
  const char* szFile;
  int nWidth;
  int nHeight;
};

// The pictures the system bitmap table names, each file once, at the sizes the scenes draw from:
// 32 x 32 cells in columns of 15 for blocks, characters (20 cells a row), items (two frames a
// cell), marks; 16 x 16 shot cells in an 8 x 30 grid; the 640 x 480 box picture of the fonts'
// windows; the 640 x 20 status bar; the word banners and digit rows; the accessory cells (cursors,
// markers, status icons, gauges from row 128 and the small gauges from row 208, the map hero);
// 16 x 16 glyph cells of the letters a to z; five map chips a row; two columns of map points.
inline constexpr PICTURESIZE kSystemPictures[] = {
    {"bmp\\plt\\Palette.bmp", 16, 24},
    {"bmp\\Debug.bmp", 128, 32},
    {"bmp\\Block.bmp", 640, 480},
    {"bmp\\Character1.bmp", 640, 480},
    {"bmp\\Character2.bmp", 640, 480},
    {"bmp\\Character3.bmp", 640, 480},
    {"bmp\\Character4.bmp", 640, 480},
    {"bmp\\Character5.bmp", 640, 480},
    {"bmp\\Character6.bmp", 640, 480},
    {"bmp\\Character7.bmp", 640, 480},
    {"bmp\\Character8.bmp", 640, 480},
    {"bmp\\Shot.bmp", 128, 480},
    {"bmp\\Item.bmp", 640, 480},
    {"bmp\\Item_Mini.bmp", 320, 240},
    {"bmp\\Mark.bmp", 256, 480},
    {"bmp\\Window.bmp", 640, 480},
    {"bmp\\StatusWindow.bmp", 640, 20},
    {"bmp\\Title.bmp", 640, 480},
    {"bmp\\GameMode.bmp", 256, 224},
    {"bmp\\Accessory.bmp", 128, 224},
    {"bmp\\Symbol.bmp", 832, 32},
    {"bmp\\Word.bmp", 320, 192},
    {"bmp\\WorldMapChip.bmp", 160, 64},
    {"bmp\\WorldEvent.bmp", 64, 96},
    {"bmp\\WorldBack.bmp", 640, 480},
};

// Pictures the databases, the stages and the world map name.
inline constexpr const char* kWorldBackFile = "bmp\\WorldBack.bmp";
inline constexpr const char* kHillsFile = "bmp\\back\\Hills.bmp";
inline constexpr const char* kCloudsFile = "bmp\\back\\Clouds.bmp";
inline constexpr const char* kCaveFile = "bmp\\back\\Cave.bmp";
inline constexpr const char* kGolemFile = "bmp\\chara_sp\\Golem.bmp";
inline constexpr const char* kBladeLeftFile = "bmp\\sword\\BladeL.bmp";
inline constexpr const char* kBladeRightFile = "bmp\\sword\\BladeR.bmp";
inline constexpr const char* kBurstFile = "bmp\\effect\\Burst.bmp";
inline constexpr const char* kSignFile = "bmp\\picture\\Sign.bmp";

inline constexpr PICTURESIZE kOtherPictures[] = {
    {kHillsFile, 640, 480},      {kCloudsFile, 640, 160},     {kCaveFile, 640, 480},
    {kGolemFile, 512, 128},      {kBladeLeftFile, 96, 32},    {kBladeRightFile, 96, 32},
    {kBurstFile, 128, 32},       {kSignFile, 256, 96},
};

// The blend tables of the 24 frame colours: "bmp\hbt\hbt00.dat" to "bmp\hbt\hbt23.dat".
inline constexpr const char* kBlendTableFormat = "bmp\\hbt\\hbt%02d.dat";

// Sound effects: the 17 built-in ones (in the system data's numbering) and the sound database's
// entries 1 to 4 (sound effects 17 to 20).
inline constexpr const char* kSystemSoundFiles[] = {
    "wave\\sys_cursor.wav", "wave\\sys_decide.wav", "wave\\sys_cancel.wav", "wave\\sys_buzzer.wav",
    "wave\\sys_pause.wav",  "wave\\sys_save.wav",   "wave\\sys_toggle.wav", "wave\\sys_hurt.wav",
    "wave\\sys_miss.wav",   "wave\\sys_defeat.wav", "wave\\sys_spring.wav", "wave\\sys_open.wav",
    "wave\\sys_next.wav",   "wave\\sys_hurry.wav",  "wave\\sys_chime.wav",  "wave\\sys_oneup.wav",
    "wave\\sys_bell.wav",
};
inline constexpr const char* kCoinSoundFile = "wave\\coin.wav";
inline constexpr const char* kJumpSoundFile = "wave\\jump.wav";
inline constexpr const char* kShotSoundFile = "wave\\shot.wav";
inline constexpr const char* kStompSoundFile = "wave\\stomp.wav";
// Sound database entries (index in Sound.dat).
enum { SOUND_COIN = 1, SOUND_JUMP = 2, SOUND_SHOT = 3, SOUND_STOMP = 4, SOUND_COUNT = 5 };

// Music: entry 1 of Bgm.dat a Standard MIDI File, entry 2 an Ogg Vorbis file.
inline constexpr const char* kMidiTuneFile = "bgm\\Meadow.mid";
inline constexpr const char* kOggTuneFile = "bgm\\Lantern.ogg";
enum { BGM_MIDI = 1, BGM_OGG = 2, BGM_COUNT = 3 };

// Stage files. The world map and the challenge list name a stage without its number; the newest
// numbered file "<name>_NNN" is the one played.
inline constexpr const char* kStage1Name = "data\\stg4\\meadow-1.stg4";
inline constexpr const char* kStage2Name = "data\\stg4\\cavern-1.stg4";
inline constexpr const char* kStage1File = "data\\stg4\\meadow-1.stg4_000";
inline constexpr const char* kStage2File = "data\\stg4\\cavern-1.stg4_000";
inline constexpr const char* kChallenge1File = "data\\stg4\\c01-1.stg4_000";
inline constexpr const char* kChallenge2File = "data\\stg4\\c02-1.stg4_000";
inline constexpr int kChallengeStages = 2;
