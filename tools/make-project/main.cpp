// make-project FOLDER: writes a small, complete game project into FOLDER (created when missing):
// the system data, the ten databases, the common palette, the world map and the stage files
// through the player's own record writers; the pictures, blend tables, sound effects and music,
// all made by this tool; and System.ini. Running it again over the same folder rewrites the files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include "base/paths.h"
#include "bmp_file.h"
#include "file_output.h"
#include "palette.h"
#include "project_layout.h"
#include "project_records.h"
#include "sheets.h"
#include "sound_files.h"

namespace {

// A program path as the user reads it: '/' between the folders.
std::string Shown(const std::string& strPath) {
  std::string s = strPath;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

// Reports each step and remembers the first failure. m_bFailed is never cleared: File and Record
// do nothing more once it is set, which lets the Write functions run through their lists without
// testing each result, while main asks Failed between the stages of the work.
class cProjectWriter {
 public:
  bool Failed() const { return m_bFailed; }

  void Folder(const char* szPath) {
    if (!MakeFolder(szPath)) Fail(szPath, "the folder cannot be made");
  }
  void File(const std::string& strPath, const std::vector<std::uint8_t>& bytes) {
    if (m_bFailed) return;
    if (!WriteProjectFile(strPath.c_str(), bytes)) {
      Fail(strPath, "the file cannot be written");
      return;
    }
    Done(strPath);
  }
  // A record file; nResult is the writer's result.
  void Record(const char* szPath, int nResult) {
    // The save was an argument of the call and has already run. After a failure the later records
    // are therefore still saved by their writers, but no longer listed or reported.
    if (m_bFailed) return;
    if (nResult == 0) {
      Fail(szPath, "the record cannot be written");
      return;
    }
    Done(szPath);
  }
  void Fail(const std::string& strPath, const char* szWhy) {
    std::fprintf(stderr, "make-project: %s: %s\n", Shown(strPath).c_str(), szWhy);
    m_bFailed = true;
  }

 private:
  static void Done(const std::string& strPath) { std::printf("  %s\n", Shown(strPath).c_str()); }

  bool m_bFailed = false;
};

void WriteRecords(cProjectWriter& out) {
  std::printf("records\n");
  // The builders fill the global records, and each save reads them, so a record must be built
  // before its line below. A zero result from a save means failure.
  BuildDatabase(g_Database);
  out.Record(g_szPath[PATH_DB_ANIME_SET], SaveTableFile(g_Database.m_AnimeSet, g_szPath[PATH_DB_ANIME_SET]));
  out.Record(g_szPath[PATH_DB_ANIME], SaveTableFile(g_Database.m_Anime, g_szPath[PATH_DB_ANIME]));
  out.Record(g_szPath[PATH_DB_BMP_CHARA_EXC], SaveTableFile(g_Database.m_BmpCharaExc, g_szPath[PATH_DB_BMP_CHARA_EXC]));
  out.Record(g_szPath[PATH_DB_SWORD_TYPE], SaveTableFile(g_Database.m_SwordType, g_szPath[PATH_DB_SWORD_TYPE]));
  out.Record(g_szPath[PATH_DB_EFFECT], SaveTableFile(g_Database.m_Effect, g_szPath[PATH_DB_EFFECT]));
  out.Record(g_szPath[PATH_DB_CHARA_EFFECT], SaveTableFile(g_Database.m_CharaEffect, g_szPath[PATH_DB_CHARA_EFFECT]));
  out.Record(g_szPath[PATH_DB_SCR_EFFECT], SaveTableFile(g_Database.m_ScrEffect, g_szPath[PATH_DB_SCR_EFFECT]));
  out.Record(g_szPath[PATH_DB_PICTURE], SaveTableFile(g_Database.m_Picture, g_szPath[PATH_DB_PICTURE]));
  out.Record(g_szPath[PATH_DB_SOUND], SaveTableFile(g_Database.m_Sound, g_szPath[PATH_DB_SOUND]));
  out.Record(g_szPath[PATH_DB_BGM], SaveTableFile(g_Database.m_Bgm, g_szPath[PATH_DB_BGM]));

  BuildSystemData(g_SystemData);
  out.Record(g_szPath[PATH_SYSTEM_DATA], g_SystemData.SaveFile(g_szPath[PATH_SYSTEM_DATA]));
  BuildWorldMap(g_WorldMap);
  out.Record(g_szPath[PATH_WORLD_MAP], g_WorldMap.SaveFile(g_szPath[PATH_WORLD_MAP]));
  BuildCommonPalette(g_CommonPalette);
  out.Record(g_szPath[PATH_COMMON_PALETTE], g_CommonPalette.SaveFile(g_szPath[PATH_COMMON_PALETTE]));

  struct STAGEFILE {
    int nStage;
    const char* szFile;
  };
  static const STAGEFILE kStages[] = {
      {1, kStage1File}, {2, kStage2File}, {1, kChallenge1File}, {2, kChallenge2File}};
  // A fresh cStageData for each file keeps anything of one stage from reaching the next. Two
  // designs make four files: stage 1 goes to kStage1File and kChallenge1File, stage 2 to the other
  // two.
  for (const STAGEFILE& s : kStages) {
    cStageData stage;
    BuildStage(s.nStage, stage);
    out.Record(s.szFile, stage.SaveFile(s.szFile));
  }
}

void WritePictures(cProjectWriter& out) {
  std::printf("pictures\n");
  // All pictures are encoded with the one project palette; a frame-colour option changes no
  // picture file, only the blend table chosen from the 24 written below.
  for (const PICTURE& p : DrawProjectPictures()) out.File(p.strFile, EncodeBmp8(p.canvas, ProjectPalette()));
  for (int n = 0; n < kFrameColourVariants; ++n) {
    char szPath[64];
    std::snprintf(szPath, sizeof szPath, kBlendTableFormat, n);
    out.File(szPath, BuildBlendTable(n));
  }
}

void WriteSounds(cProjectWriter& out) {
  std::printf("sounds and music\n");
  for (const SOUNDFILE& s : MakeSoundEffects()) out.File(s.strFile, s.bytes);
  out.File(kMidiTuneFile, MakeMidiTune());
  std::string strError;
  // An empty result is the failure sign of the encoder, with the reason in strError; it must be
  // caught here, because File would write an empty file without complaint.
  const std::vector<std::uint8_t> ogg = MakeOggTune(strError);
  if (ogg.empty()) {
    out.Fail(kOggTuneFile, strError.c_str());
    return;
  }
  out.File(kOggTuneFile, ogg);
}

void WriteSystemIni(cProjectWriter& out) {
  const std::string strText = SystemIniText();
  out.File("System.ini", std::vector<std::uint8_t>(strText.begin(), strText.end()));
}

}  // namespace

int main(int argc, char** argv) {
  // An empty argument is turned away like a missing one, before it can serve as a path.
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: make-project FOLDER\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // create_directories reports no error for a folder that exists already, so a second run passes.
  // The message adds the system's reason only when there is one.
  if (ec || !std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "make-project: %s: the folder cannot be made%s%s\n", argv[1], ec ? ": " : "",
                 ec ? ec.message().c_str() : "");
    return 1;
  }
  // All paths given to the writers are relative to the project, so this must come before the first
  // of them.
  std::filesystem::current_path(folder, ec);
  if (ec) {
    std::fprintf(stderr, "make-project: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  std::printf("make-project: writing the project into %s\n", argv[1]);

  // Set before any record is saved, as the record writers work with this global version.
  g_nDataVersion = CURRENT_DATA_VERSION;
  cProjectWriter out;
  // The folders come first because WriteProjectFile opens its temporary file beside the target and
  // makes no folder itself. The loop stops at the first that fails.
  for (int i = 0; i < kFolderCount && !out.Failed(); ++i) out.Folder(g_szFolder[i]);
  if (!out.Failed()) WriteRecords(out);
  if (!out.Failed()) WritePictures(out);
  if (!out.Failed()) WriteSounds(out);
  if (!out.Failed()) WriteSystemIni(out);
  if (out.Failed()) return 1;
  std::printf("make-project: done; run the player in %s\n", argv[1]);
  return 0;
}
