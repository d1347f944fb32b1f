// check-project FOLDER: loads a project written by make-project as the player does and checks the
// media files its records name. Exit 0 when everything loads, 1 otherwise (each fault on stderr).
//
// Records, in the order of the game initialisation: the ten databases (LoadDatabase), data\System.dat,
// System.ini over its key table, data\WorldMap.dat, data\CommonPalette.cplt4; then every stage that
// the world map and the challenge list name, through the numbered-file search and the stage loader.
// Media: the system pictures at their sizes, in the palette of the palette picture; every picture,
// sound effect and tune a record names; the 24 blend tables.
#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>
#include "base/paths.h"
#include "base/system_ini.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "palette.h"
#include "platform/audio/mmio.h"
#include "platform/fs/files.h"
#include "platform/gfx/bmp_reader.h"
#include "project_layout.h"

namespace {

// Fault prints at once and counts, Checked only counts, and neither stops the run; main turns the
// totals into the exit code. The counters are independent: one stage or picture counts as one
// check but can add several faults.
class cChecker {
 public:
  void Fault(const std::string& strWhat, const std::string& strWhy) {
    std::string s = strWhat;
    for (char& c : s) {
      if (c == '\\') c = '/';
    }
    std::fprintf(stderr, "check-project: %s: %s\n", s.c_str(), strWhy.c_str());
    ++m_nFaults;
  }
  void Checked() { ++m_nChecked; }
  int Faults() const { return m_nFaults; }
  int CheckedCount() const { return m_nChecked; }

 private:
  int m_nFaults = 0;
  int m_nChecked = 0;
};

// ---- records ----

template <class T>
void CheckRecord(cChecker& c, T& record, const char* szPath) {
  // Fits any record whose LoadFile reports failure by a false or zero result and can fill in a
  // reason. The version is compared only after a successful load, since before that g_nFileVersion
  // says nothing about this record.
  std::string strFailure;
  if (!record.LoadFile(szPath, &strFailure)) {
    c.Fault(szPath, strFailure.empty() ? "does not load" : strFailure);
  } else if (g_nFileVersion != CURRENT_DATA_VERSION) {
    c.Fault(szPath, "not written in the current version");
  }
  c.Checked();
}

// Loads one stage into g_StageData and looks at what the loader kept. The early returns stand
// where nothing useful is left to look at; the later tests run on, so one stage can report several
// faults.
void CheckStage(cChecker& c, const std::string& strName) {
  c.Checked();
  std::string strFile = strName;
  if (!FindNumberedFileStr(strFile, g_szExt[EXT_STAGE])) {
    c.Fault(strName, "no numbered stage file");
    return;
  }
  if (!LoadStageForPlay(strName.c_str(), 1, &g_StageStart)) {
    c.Fault(strFile, "the stage loader refuses it");
    return;
  }
  // A negative index has to be ruled out here, because nHero is used on m_vCharas below.
  const int nHero = g_StageData.FindHero();
  if (nHero < 0) {
    c.Fault(strFile, "no hero is placed");
    return;
  }
  // No return here: none_of holds for an empty list, so a stage without blocks or without items
  // also gets the fault about lost kinds below.
  if (g_StageData.m_vBlocks.empty() || g_StageData.m_vItems.empty()) c.Fault(strFile, "no blocks or no items");
  // The loader repairs references silently: what the writer meant must have survived.
  if (g_StageData.m_vCharas[static_cast<std::size_t>(nHero)].m_nAnimeSet == 0) {
    c.Fault(strFile, "the hero lost its animation set");
  }
  // One definition with an inherit selector is enough in each list; the fault needs all blocks, or
  // all items, to stand at INHERIT_NONE.
  const auto inherits = [](const cDefinitionData& d) { return d.m_nInheritSelector != INHERIT_NONE; };
  if (std::none_of(g_StageData.m_vBlocks.begin(), g_StageData.m_vBlocks.end(), inherits) ||
      std::none_of(g_StageData.m_vItems.begin(), g_StageData.m_vItems.end(), inherits)) {
    c.Fault(strFile, "the placed blocks and items lost their kinds");
  }
  for (const cItemData& item : g_StageData.m_vItems) {
    for (const cCommandData& cmd : item.m_Commands) {
      if (cmd.m_nSet == 0 || FullCommandKind(cmd.m_nSet, cmd.m_nKind) < 0) c.Fault(strFile, "an item command of no item kind");
    }
  }
}

// ---- media ----

std::optional<plat::BmpImage> CheckPicture(cChecker& c, const std::string& strFile) {
  c.Checked();
  plat::BmpError error{};
  std::optional<plat::BmpImage> image = plat::ReadBmpFile(strFile.c_str(), &error);
  if (!image) c.Fault(strFile, plat::BmpErrorText(error));
  return image;
}

void CheckPictureSize(cChecker& c, const PICTURESIZE& pic, const std::vector<plat::RGBQUAD>& palette) {
  const std::optional<plat::BmpImage> image = CheckPicture(c, pic.szFile);
  if (!image) return;
  if (image->width != pic.nWidth || image->height != pic.nHeight) {
    c.Fault(pic.szFile, "is " + std::to_string(image->width) + " x " + std::to_string(image->height) + ", not " +
                             std::to_string(pic.nWidth) + " x " + std::to_string(pic.nHeight));
  }
  if (image->bitsPerPixel != 8) {
    c.Fault(pic.szFile, "is not an 8-bit picture");
    return;
  }
  // The sizes are compared first, so memcmp cannot read past a shorter table. Whole RGBQUAD
  // entries are compared by position: the same colours in another order count as a difference.
  const bool bSame = image->colorTable.size() == palette.size() &&
                     std::memcmp(image->colorTable.data(), palette.data(), palette.size() * sizeof(plat::RGBQUAD)) == 0;
  if (!bSame) c.Fault(pic.szFile, "does not use the colours of the palette picture");
}

// The palette picture: 256 colours, the transparent one unique, the 16 x 16 block from row 8.
std::vector<plat::RGBQUAD> CheckPalettePicture(cChecker& c) {
  // An empty result tells main that there is no palette to compare with. The later faults do not
  // empty it: a picture with a shuffled block still hands over its 256 colours.
  const PICTURESIZE& pic = kSystemPictures[0];
  const std::optional<plat::BmpImage> image = CheckPicture(c, pic.szFile);
  if (!image) return {};
  // The block takes columns 0 to 15 and rows 8 to 23, hence 16 x 24; the pixel and colour reads
  // below rely on this test.
  if (image->bitsPerPixel != 8 || image->colorTable.size() != 256 || image->width < 16 || image->height < 24) {
    c.Fault(pic.szFile, "is not an 8-bit picture of 16 x 24 pixels or more");
    return {};
  }
  const plat::RGBQUAD key = image->colorTable[0];
  for (std::size_t i = 1; i < 256; ++i) {
    const plat::RGBQUAD& e = image->colorTable[i];
    if (e.rgbRed == key.rgbRed && e.rgbGreen == key.rgbGreen && e.rgbBlue == key.rgbBlue) {
      c.Fault(pic.szFile, "colour " + std::to_string(i) + " is the transparent colour");
    }
  }
  if (image->PixelValue(0, 0) != 0) c.Fault(pic.szFile, "the top-left pixel is not colour 0");
  // Colour i is expected at column i % 16 of row 8 + i / 16: colour 37 at (5, 10), colour 255 at
  // (15, 23).
  for (int i = 0; i < 256; ++i) {
    if (image->PixelValue(i % 16, 8 + i / 16) != static_cast<std::uint32_t>(i)) {
      c.Fault(pic.szFile, "the colour block from row 8 is out of order");
      break;
    }
  }
  return image->colorTable;
}

// A PCM WAVE file as the sound effects read it: RIFF "WAVE", "fmt " with format tag 1, "data".
void CheckWave(cChecker& c, const std::string& strFile) {
  c.Checked();
  plat::HMMIO h = plat::mmioOpen(strFile.c_str(), plat::MMIO_READ);
  if (!h) {
    c.Fault(strFile, "cannot be opened");
    return;
  }
  plat::MMCKINFO riff, fmt, data;
  riff.fccType = plat::mmioFOURCC('W', 'A', 'V', 'E');
  fmt.ckid = plat::mmioFOURCC('f', 'm', 't', ' ');
  data.ckid = plat::mmioFOURCC('d', 'a', 't', 'a');
  std::uint16_t nTag = 0;
  // Each step runs only when the one before it worked. The format tag is the first two bytes of
  // the format chunk; the ascend then leaves that chunk, so that the search for the data chunk
  // goes on behind it and not among the format fields.
  const bool bRiff = plat::mmioDescend(h, &riff, nullptr, plat::MMIO_FINDRIFF) == plat::MMSYSERR_NOERROR;
  const bool bFmt = bRiff && plat::mmioDescend(h, &fmt, &riff, plat::MMIO_FINDCHUNK) == plat::MMSYSERR_NOERROR &&
                    plat::mmioRead(h, reinterpret_cast<char*>(&nTag), 2) == 2 &&
                    plat::mmioAscend(h, &fmt, 0) == plat::MMSYSERR_NOERROR;
  const bool bData = bFmt && plat::mmioDescend(h, &data, &riff, plat::MMIO_FINDCHUNK) == plat::MMSYSERR_NOERROR;
  plat::mmioClose(h, 0);
  if (!bData) {
    c.Fault(strFile, "is not a WAVE file with a format and a data chunk");
  } else if (nTag != 1 || data.cksize == 0) {
    c.Fault(strFile, "holds no PCM samples");
  }
}

// No value means that the file cannot be opened; an empty file gives an empty vector, which both
// callers turn down by its size.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& strFile) {
  const plat::UniqueFile f = plat::OpenFile(strFile.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  return bytes;
}

// A Standard MIDI File of format 0 or 1 whose tracks each end with an end-of-track event, parsed as
// the music player's reader does.
bool ParseMidi(const std::vector<std::uint8_t>& b, std::string& strWhy) {
  // Gives -1 past the end, which is below 0x80 and so passes for neither a status nor a
  // continuation byte. p may therefore run over the end, and the tests on b.size() notice it
  // afterwards.
  auto at = [&b](std::size_t i) -> int { return i < b.size() ? b[i] : -1; };
  // The least possible size is a header of 14 bytes and one track header of 8. The compared bytes
  // are the tag and the big-endian header length 6.
  if (b.size() < 22 || std::memcmp(b.data(), "MThd\0\0\0\6", 8) != 0) {
    strWhy = "no MIDI header";
    return false;
  }
  // Both numbers are big-endian: the bytes 00 01 00 03 mean format 1 with 3 tracks. The time
  // division after them is not looked at.
  const int nFormat = b[8] << 8 | b[9];
  const int nTracks = b[10] << 8 | b[11];
  if (nFormat > 1 || nTracks < 1) {
    strWhy = "not format 0 or 1";
    return false;
  }
  std::size_t p = 14;
  bool bNotes = false;
  for (int t = 0; t < nTracks; ++t) {
    if (p + 8 > b.size() || std::memcmp(b.data() + p, "MTrk", 4) != 0) {
      strWhy = "track " + std::to_string(t) + " has no chunk header";
      return false;
    }
    // Skips the tag and the chunk length, which is not used: a track stops at its end event, and
    // the next MTrk must follow at once.
    p += 8;
    int nStatus = 0;
    bool bEnded = false;
    while (!bEnded && p < b.size()) {
      for (int k = 0; k < 3 && at(p) >= 0x80; ++k) ++p;  // delta time, at most four bytes
      ++p;
      // A byte below 0x80 is already data, and the previous status stays in force. After 90 3C 40,
      // the bytes 10 3E 40 are a delta time and a second note. Since nStatus starts at 0 in each
      // track, a track cannot borrow the status of the one before.
      if (at(p) >= 0x80) nStatus = at(p++);
      if (nStatus == 0xFF) {
        const int nType = at(p++);
        const int nLen = at(p++);
        bEnded = nType == 0x2F;
        p += static_cast<std::size_t>(nLen < 0 ? 0 : nLen);
      } else if (nStatus == 0xF0 || nStatus == 0xF7) {
        p += static_cast<std::size_t>(at(p) + 1);
      } else if (nStatus >= 0xC0 && nStatus <= 0xDF) {
        ++p;
      } else if (nStatus >= 0x80) {
        // p stands on the note number and p + 1 on the velocity; a note-on with velocity 0 is a
        // note-off and does not count.
        if ((nStatus & 0xF0) == 0x90 && at(p + 1) > 0) bNotes = true;
        p += 2;
      } else {
        strWhy = "an event without a status";
        return false;
      }
    }
    // Either the data ran out before an end event, or a skip went past the data. Notes, by
    // contrast, are gathered over all tracks, so a track with nothing but tempo events is
    // accepted.
    if (!bEnded || p > b.size()) {
      strWhy = "track " + std::to_string(t) + " has no end";
      return false;
    }
  }
  if (!bNotes) strWhy = "no notes";
  return bNotes;
}

void CheckTune(cChecker& c, const std::string& strFile) {
  c.Checked();
  // The text after the last dot decides, in all small or all capital letters: a name ending in
  // .Mid is refused, as is one without a dot.
  const std::string::size_type nDot = strFile.rfind('.');
  const std::string strExt = nDot == std::string::npos ? "" : strFile.substr(nDot + 1);
  if (strExt == "mid" || strExt == "MID") {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(strFile);
    std::string strWhy;
    if (!bytes) {
      c.Fault(strFile, "cannot be read");
    } else if (!ParseMidi(*bytes, strWhy)) {
      c.Fault(strFile, strWhy);
    }
    return;
  }
  if (strExt != "ogg" && strExt != "OGG") {
    c.Fault(strFile, "is neither a MIDI nor an Ogg file");
    return;
  }
  const std::optional<std::string> os = plat::ToOsPath(strFile);
  OggVorbis_File vf;
  // A path that cannot be converted gets the same fault as a file that ov_fopen refuses. Only
  // after a successful open is ov_clear due, which also closes the file.
  if (!os || ov_fopen(os->c_str(), &vf) != 0) {
    c.Fault(strFile, "is not an Ogg Vorbis file");
    return;
  }
  if (ov_pcm_total(&vf, -1) <= 0) c.Fault(strFile, "holds no samples");
  ov_clear(&vf);
}

// The squared distance will do, as only order and equality matter; its largest value, 3 x 255 x
// 255 = 195075, fits an int.
int Distance(const plat::RGBQUAD& a, int r, int g, int b) {
  const int dr = a.rgbRed - r, dg = a.rgbGreen - g, db = a.rgbBlue - b;
  return dr * dr + dg * dg + db * db;
}

// Each table mixes a with b as b with a; the table of the unturned palette (option 0) gives, for
// two colours of the palette picture, a colour nearest to their half-and-half mix.
void CheckBlendTables(cChecker& c, const std::vector<plat::RGBQUAD>& palette) {
  for (int n = 0; n < kFrameColourVariants; ++n) {
    char szPath[64];
    std::snprintf(szPath, sizeof szPath, kBlendTableFormat, n);
    c.Checked();
    const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(szPath);
    if (!bytes || bytes->size() != kBlendTableSize) {
      c.Fault(szPath, "is not a table of 65536 bytes");
      continue;
    }
    const std::vector<std::uint8_t>& t = *bytes;
    bool bSymmetric = true;
    for (std::size_t a = 0; a < 256 && bSymmetric; ++a) {
      for (std::size_t b = 0; b < 256; ++b) bSymmetric = bSymmetric && t[a * 256 + b] == t[b * 256 + a];
    }
    if (!bSymmetric) c.Fault(szPath, "mixes a with b unlike b with a");
    // Without a usable palette picture the size and symmetry tests still stand; only the
    // comparison with the colours is left out.
    if (n != 0 || palette.size() != 256) continue;
    // Colours 0 and 255 are left out both as inputs and as results. Pairs with b below a are
    // covered by the symmetry test above.
    for (std::size_t a = 1; a < 255; ++a) {
      for (std::size_t b = a; b < 255; ++b) {
        const int r = (palette[a].rgbRed + palette[b].rgbRed) / 2;
        const int g = (palette[a].rgbGreen + palette[b].rgbGreen) / 2;
        const int bl = (palette[a].rgbBlue + palette[b].rgbBlue) / 2;
        // The table is judged by distance and not by index, so where two colours are equally near
        // the mix, either is accepted.
        int nBest = Distance(palette[1], r, g, bl);
        for (std::size_t k = 2; k < 255; ++k) nBest = std::min(nBest, Distance(palette[k], r, g, bl));
        const std::uint8_t m = t[a * 256 + b];
        if (m == 0 || m == 255 || Distance(palette[m], r, g, bl) != nBest) {
          c.Fault(szPath, "the mix of colours " + std::to_string(a) + " and " + std::to_string(b) + " is not the nearest colour");
          return;
        }
      }
    }
  }
}

// Every picture a record names, once each.
void CheckNamedPictures(cChecker& c) {
  // The set drops repeats across the tables, so a shared file is read and counted once, and many
  // records without a name make one fault. Loops that start at 1 leave entry 0 out. A world map
  // may lack a background, so its empty name is kept out of the set.
  std::set<std::string> names;
  for (std::size_t i = 1; i < g_Database.m_BmpCharaExc.size(); ++i) names.insert(g_Database.m_BmpCharaExc[i].m_strFile);
  for (const cSwordType& s : g_Database.m_SwordType) {
    names.insert(s.m_strFile);
    names.insert(s.m_strFile2);
  }
  for (std::size_t i = 1; i < g_Database.m_Effect.size(); ++i) names.insert(g_Database.m_Effect[i].m_strFile);
  for (std::size_t i = 1; i < g_Database.m_Picture.size(); ++i) names.insert(g_Database.m_Picture[i].m_strFile);
  if (!g_WorldMap.m_strBackFile.empty()) names.insert(g_WorldMap.m_strBackFile);
  for (const std::string& strFile : names) {
    if (strFile.empty()) {
      c.Fault("a database", "names a picture without a file name");
      continue;
    }
    CheckPicture(c, strFile);
  }
}

// Reads g_StageData as the latest stage load left it, so it must run before the next stage is
// loaded. A background filled with a colour needs no file.
void CheckStageBackgrounds(cChecker& c) {
  for (const cBackgroundData& bg : g_StageData.m_vBackgrounds) {
    if (!bg.m_bColorFill) CheckPicture(c, bg.m_strFile);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check-project FOLDER\n");
    return 1;
  }
  std::error_code ec;
  // The project's paths are relative, so every later read depends on this change of folder.
  std::filesystem::current_path(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "check-project: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  // As the player reads its files.
  g_nDataVersion = CURRENT_DATA_VERSION;
  g_bStripCR = 1;
  cChecker c;

  c.Checked();
  // The databases come first, because loading the system data compares its music numbers with the
  // music table.
  if (!g_Database.LoadDatabase()) c.Fault("data/database", "LoadDatabase fails");
  CheckRecord(c, g_SystemData, g_szPath[PATH_SYSTEM_DATA]);
  // the load drops music numbers that Bgm.dat lacks
  for (int nBgm : g_SystemData.m_SceneBgm) {
    if (nBgm == 0) c.Fault(g_szPath[PATH_SYSTEM_DATA], "a scene has no music");
  }
  c.Checked();
  SystemIni ini;
  // The key table belongs to the system data, so that record must be loaded by now. The defaults
  // go in before the file is read, into the same ini.
  SetSystemIniDefaults(ini, g_SystemData.m_IniKeys);
  if (!LoadSystemIni("System.ini", ini, g_SystemData.m_IniKeys)) c.Fault("System.ini", "does not read to its end mark");
  if (ini.m_nWindowMode == 0) c.Fault("System.ini", "asks for full screen");
  CheckRecord(c, g_WorldMap, g_szPath[PATH_WORLD_MAP]);
  CheckRecord(c, g_CommonPalette, g_szPath[PATH_COMMON_PALETTE]);

  std::vector<std::string> stages;
  for (const cWorldEvent& e : g_WorldMap.m_Events) {
    for (const cWorldEventItem& item : e.m_Items) {
      if (item.m_nKind == cWorldEventItem::kStage) stages.push_back(item.m_strStageFile);
    }
  }
  if (stages.empty()) c.Fault(g_szPath[PATH_WORLD_MAP], "names no stage");
  for (int n = 1; n <= g_SystemData.m_nChallengeStages; ++n) {
    char szName[64];
    std::snprintf(szName, sizeof szName, "%s%02d-1.%s", g_szPath[PATH_CHALLENGE_STAGE], n, g_szExt[EXT_STAGE]);
    stages.push_back(szName);
  }
  for (const std::string& strName : stages) {
    CheckStage(c, strName);
    CheckStageBackgrounds(c);
  }

  // Must precede the other pictures, which are compared with its colours. When it is unusable both
  // loops below do nothing, which leaves its own fault instead of one for each picture.
  const std::vector<plat::RGBQUAD> palette = CheckPalettePicture(c);
  for (const PICTURESIZE& pic : kSystemPictures) {
    if (&pic != &kSystemPictures[0] && !palette.empty()) CheckPictureSize(c, pic, palette);
  }
  for (const PICTURESIZE& pic : kOtherPictures) {
    if (!palette.empty()) CheckPictureSize(c, pic, palette);
  }
  CheckNamedPictures(c);
  CheckBlendTables(c, palette);

  // A system sound may be left without a file; the database entries from 1 on are all expected to
  // name one.
  for (const std::string& strFile : g_SystemData.m_SystemSounds) {
    if (!strFile.empty()) CheckWave(c, strFile);
  }
  for (std::size_t i = 1; i < g_Database.m_Sound.size(); ++i) CheckWave(c, g_Database.m_Sound[i].m_strFile);
  for (std::size_t i = 1; i < g_Database.m_Bgm.size(); ++i) CheckTune(c, g_Database.m_Bgm[i].m_strFile);

  if (c.Faults() != 0) {
    std::fprintf(stderr, "check-project: %d of %d checks failed\n", c.Faults(), c.CheckedCount());
    return 1;
  }
  std::printf("check-project: %d checks passed\n", c.CheckedCount());
  return 0;
}
