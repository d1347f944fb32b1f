/*
 * Holds the game-wide settings record: its defaults, its versioned file form and the upgrade of
 * data saved by earlier versions. Constructing the record lays out the current fields and fills in
 * the defaults. Load then reads the plain fields, followed by the tables in a fixed order that
 * Save repeats, and Migrate supplies or rearranges what an earlier version stored differently.
 * Table positions carry the meaning, so defaults, insertions in Migrate and readers of the tables
 * must agree on the indices. Music numbers are checked against g_Database on load and on save, so
 * the database has to be filled first.
 */
#include "data/system_data.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>
#include "data/database.h"
#include "platform/text/sjis.h"

// Its constructor runs during static initialisation and reads the default tables further down.
// That works because those are constant-initialised; a table that needed run-time construction
// would not be ready yet.
cSystemData g_SystemData;

// m_nFontFace stores an index into this list, so inserting or reordering names would change the
// face chosen in existing files.
const char* const g_FontFaceNames[kFontFaceCount + 1] = {
    "System", "Terminal", "FixedSys", "Roman", "Script",
    "Modern", "Small Fonts", "MS Serif", "WST_Czec", "WST_Engl",
    "WST_Fren", "WST_Germ", "WST_Ital", "WST_Span", "WST_Swed",
    "Courier", "MS Sans Serif", "Marlett", "Arial", "Arial CE",
    "Arial CYR", "Arial Greek", "Arial TUR", "Arial Baltic", "Courier New",
    "Courier New CE", "Courier New CYR", "Courier New Greek", "Courier New TUR", "Courier New Baltic",
    "Lucida Console", "Lucida Sans Unicode", "Times New Roman", "Times New Roman CE", "Times New Roman CYR",
    "Times New Roman Greek", "Times New Roman TUR", "Times New Roman Baltic", "Wingdings", "Symbol",
    "Verdana", "Arial Black", "Comic Sans MS", "Impact", "Georgia",
    "Franklin Gothic Medium", "Palatino Linotype", "Tahoma", "Trebuchet MS", "Webdings",
    "Estrangelo Edessa", "Gautami", "Latha", "Mangal", "MV Boli",
    "Raavi", "Shruti", "Tunga", "Sylfaen", "ＭＳ ゴシック",
    "ＭＳ Ｐゴシック", "MS UI Gothic", "ＭＳ 明朝", "ＭＳ Ｐ明朝", "Microsoft Sans Serif",
    "Gulim", "GulimChe", "Dotum", "DotumChe", "Batang",
    "BatangChe", "Gungsuh", "GungsuhChe", "SimSun", "NSimSun",
    "SimSun-PUA", "SimHei", "MingLiU", "PMingLiU", "Arial Narrow",
    "Book Antiqua", "Bookman Old Style", "Century", "Century Gothic", "Garamond",
    "MS Outlook", "HGｺﾞｼｯｸE", "HGPｺﾞｼｯｸE", "HGSｺﾞｼｯｸE", "HG丸ｺﾞｼｯｸM-PRO",
    "HG創英角ｺﾞｼｯｸUB", "HGP創英角ｺﾞｼｯｸUB", "HGS創英角ｺﾞｼｯｸUB", "HG創英角ﾎﾟｯﾌﾟ体", "HGP創英角ﾎﾟｯﾌﾟ体",
    "HGS創英角ﾎﾟｯﾌﾟ体", "HG正楷書体-PRO", "InMusicSym", "Kartika", "Vrinda",
    "メイリオ", "MT Extra", "HGｺﾞｼｯｸM", "HGPｺﾞｼｯｸM", "HGSｺﾞｼｯｸM",
    "HG行書体", "HGP行書体", "HGS行書体", "HG教科書体", "HGP教科書体",
    "HGS教科書体", "HG明朝B", "HGP明朝B", "HGS明朝B", "HG明朝E",
    "HGP明朝E", "HGS明朝E", "HG創英ﾌﾟﾚｾﾞﾝｽEB", "HGP創英ﾌﾟﾚｾﾞﾝｽEB", "HGS創英ﾌﾟﾚｾﾞﾝｽEB",
    "OCRB", "Sydnie", "",
};

const char* const g_ColourModeLabels[3] = {
    "256色(8bit) カラーパレットあり",
    "1677万色(24bit) カラーパレットなし",
    "",
};

// Any index outside 0 to kFontFaceCount - 1 gives the default face, so the closing empty entry is
// not handed out.
const char* FontFaceName(int nFace) {
  if (nFace < 0 || nFace >= kFontFaceCount) nFace = cSystemData::kDefaultFontFace;
  return g_FontFaceNames[nFace];
}

namespace {

// Migrate inserts words at fixed positions to arrive at this order: 8 and 9 are the HP and SP
// labels, 14 to 16 the autosave texts, 22 and 23 the retry and map entries. Moving a word here
// means revisiting those insertions.
const char* const kDefaultWords[cSystemData::kWordCount] = {
    "ワールド", "ステージ", "スコア", "ハイスコア", "トータルスコア",
    "スコア", "残り時間", "クリア時間", "残りHP", "残りSP",
    "ステージに挑む", "やっぱりやめる", "セーブする", "やっぱりやめる",
    "オートセーブＯＮ", "オートセーブＯＦＦ", "保存先が不明です！一度は「セーブ」して下さい！",
    "タイトルへ戻る", "やっぱりやめる", "しゅうりょう", "つづける", "リトライ",
    "リトライ", "マップへ戻る", "Vキーでジャンルの切り替え", "スペースキーでタイトルへ戻る",
    "スペースキーで終了", "F3キーでランキングへ登録",
};

const char* const kTitleMenuLabels[] = {"はじめから", "つづきから", "チャレンジ", "フリー",
                                        "リプレイ", "オプション", "しゅうりょう"};
const char* const kMapMenuLabels[] = {"セーブ", "オートセーブ", "もどる", "タイトルへ"};
// Entry k stands beside option k of the options scene; option 0 (the frame colour) has none.
const char* const kOptionMenuLabels[] = {"", "BGM", "SE", "ランキング登録", "ランキング登録名", "もどる"};

struct StatusDefault {
  const char* szLabel;
  int nDigits;
};
const StatusDefault kStatusDefaults[cSystemData::kStatusItemCount] = {
    {"スコア", 4}, {"スコア", 3}, {"HP", 0}, {"SP", 0}, {"人", 2}};

// The menu takes its length from the label array, and the entries come out shown because the
// cMenuEntry constructor sets m_bShow.
template <class T, std::size_t N>
void FillMenu(cArray<cMenuEntry>& menu, const T (&labels)[N]) {
  menu.assign(N, cMenuEntry());
  for (std::size_t i = 0; i < N; ++i) menu[i].m_strLabel = labels[i];
}

// If the count cannot be read, the table keeps what it held before. If a text fails midway, the
// table still has n entries and the remaining ones are empty.
void LoadTextTable(cRecordReader& r, cArray<std::string>& table) {
  int n = 0;
  if (!r.ReadCount(n, 4)) return;
  table.assign(static_cast<std::size_t>(n), std::string());
  for (std::string& s : table) {
    if (!ReadText(s, r)) break;
  }
}

// The table is not const because WriteText may shorten its strings in place.
void SaveTextTable(cRecordWriter& w, cArray<std::string>& table) {
  w.WriteInt(static_cast<int>(table.size()));
  for (std::string& s : table) WriteText(s, w);
}

// The table does not grow: the last value falls off the end. Callers resize to the full length
// first so that only padding is lost.
void InsertByte(cArray<unsigned char>& table, int i, unsigned char value) {
  InsertByteSlot(table, i);
  table.At(i) = value;
}

void InsertText(cArray<std::string>& table, int i, const char* szValue) {
  InsertTextSlot(table, i);
  table.At(i) = szValue;
}

template <class T>
void InsertSlot(cArray<T>& table, int i) {
  // Runs from the end down so that each element is copied before it is overwritten. With i = 1,
  // [a, b, c, d] becomes [a, a, b, c]: d is gone, and slot i holds its old value until the caller
  // replaces it.
  for (int j = static_cast<int>(table.size()) - 1; j > i; --j) table.At(j) = table.At(j - 1);
}

}  // namespace

// ---- text tables and slots ----

int ReadText(std::string& s, cRecordReader& r) { return r.ReadText(s) ? 1 : 0; }

// Cuts the caller's own string at the first NUL, so the text in memory matches the text in the
// file afterwards.
void WriteText(std::string& s, cRecordWriter& w) {
  const std::size_t nul = s.find('\0');
  if (nul != std::string::npos) s.erase(nul);
  w.WriteText(s);
}

void InsertByteSlot(cArray<unsigned char>& table, int i) { InsertSlot(table, i); }
void InsertTextSlot(cArray<std::string>& table, int i) { InsertSlot(table, i); }
void InsertIniKeySlot(cArray<cIniKey>& table, int i) { InsertSlot(table, i); }

// Formats twice: once without a buffer to learn the length, then into a buffer of that length plus
// the terminator. The first pass uses up ap, hence the copy taken beforehand. An empty result or a
// format error leaves s unchanged. Since s is touched only after formatting, it may itself be one
// of the arguments.
void AppendFormat(std::string& s, const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  std::va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
    s.append(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(ap2);
}

// ---- element records ----

cStatusItem::cStatusItem() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  ClearFields();
}

void cStatusItem::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_bShow);
  RECORD_FIELD(m_bIcon);
  RECORD_FIELD(m_nDigits);
  if (nVersion >= 204) RECORD_FIELD(m_bShowNumber);
  RECORD_STRING(m_strLabel);
}

void cStatusItem::Load(cRecordReader& r) {
  cRecord::Load(r);
  // Files before 204 have no such field and get 1 here, whereas the items made by SetDefault start
  // with 0.
  if (r.Version() < 204) m_bShowNumber = 1;
}

cModeRanking::cModeRanking() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  ClearFields();
  m_Genres.assign(kGenreCount, 0);
}

void cModeRanking::SetVersionLayout(int /*nVersion*/) {
  ClearLayout();
  RECORD_FIELD(m_bEnabled);
}

// The genre bytes follow the record's own fields in the file; Save must keep the same order.
void cModeRanking::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadByteTable(r, m_Genres);
}

void cModeRanking::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveByteTable(w, m_Genres);
}

void cModeRanking::DescribeTables(cRecordVisitor& v) { v.Bytes("m_Genres", m_Genres); }

cMenuEntry::cMenuEntry() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  ClearFields();
  // Must come after ClearFields, which would otherwise undo it.
  m_bShow = 1;
}

void cMenuEntry::SetVersionLayout(int /*nVersion*/) {
  ClearLayout();
  RECORD_FIELD(m_bShow);
  RECORD_STRING(m_strLabel);
}

cIniKey::cIniKey() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  ClearFields();
}

void cIniKey::SetVersionLayout(int /*nVersion*/) {
  ClearLayout();
  RECORD_FIELD(m_nType);
  RECORD_FIELD(m_nValue);
  RECORD_STRING(m_strName);
  RECORD_STRING(m_strValue);
}

// Leaves m_strValue as it was, just as SetText leaves m_nValue; m_nType tells which of the two
// counts.
void cIniKey::SetNumber(std::string strName, int nValue) {
  m_strName = std::move(strName);
  m_nType = kNumber;
  m_nValue = nValue;
}

void cIniKey::SetText(std::string strName, std::string strValue) {
  m_strName = std::move(strName);
  m_nType = kText;
  m_strValue = std::move(strValue);
}

// ---- the system record ----

cSystemData::cSystemData() {
  SetVersionLayout(CURRENT_DATA_VERSION);
  SetDefault();
}

// The order of these lines is the order of the fields in the file, not the order in which they
// were introduced: m_nCycleStep (515) stands before m_bPaletteCycle (289). Each member under "v >=
// N" has a matching "v < N" in Migrate that gives it a value when the file lacks it, so a new
// field needs both.
void cSystemData::SetVersionLayout(int v) {
  ClearLayout();
  if (v >= 185) RECORD_FIELD(m_bExtraLife);
  RECORD_FIELD(m_nExtraLifeScore);
  RECORD_FIELD(m_bPauseFrontLayer);
  RECORD_FIELD(m_bGlyphFont);
  if (v >= 205) RECORD_FIELD(m_nFontFace);
  if (v >= 170) RECORD_FIELD(m_bProportionalFont);
  if (v >= 113) RECORD_FIELD(m_bKeepMarkedFlows);
  if (v >= 184) RECORD_FIELD(m_bRecordReplay);
  if (v >= 157) RECORD_FIELD(m_bTitleMenuPicture);
  RECORD_FIELD(m_bCarryLives);
  if (v >= 191) RECORD_FIELD(m_bContinuePrompt);
  if (v >= 191) RECORD_FIELD(m_bMapShowLives);
  RECORD_FIELD(m_nChallengeStages);
  RECORD_FIELD(m_bAllChallengeOpen);
  if (v >= 167) RECORD_FIELD(m_bMapShowScore);
  if (v >= 167) RECORD_FIELD(m_bMapMenuShowTotal);
  if (v >= 188) RECORD_FIELD(m_bStoryRestoreVars);
  if (v >= 224) RECORD_FIELD(m_bStoryPauseRetry);
  if (v >= 167) RECORD_FIELD(m_bChallengeShowHigh);
  if (v >= 167) RECORD_FIELD(m_bChallengeShowTotal);
  if (v >= 188) RECORD_FIELD(m_bChallengeRestoreVars);
  if (v >= 224) RECORD_FIELD(m_bChallengePauseRetry);
  if (v >= 188) RECORD_FIELD(m_bFreeRestoreVars);
  if (v >= 192) RECORD_FIELD(m_bTestRestoreVars);
  if (v >= 187) {
    RECORD_FIELD(m_nColourMode);
    RECORD_FIELD(m_byTransR);
    RECORD_FIELD(m_byTransG);
    RECORD_FIELD(m_byTransB);
  }
  if (v >= 214) RECORD_FIELD(m_bNoScrollInherit);
  // Versions 221 to 259 store a value here that no member takes. It has to be consumed, or the
  // fields after it, down to the title, would be read from the wrong place. Version 260 has
  // neither this nor m_bOldSizeRule.
  if (v >= 221 && v <= 259) AddDiscardField(4, 1, "dropped");
  if (v >= 261) RECORD_FIELD(m_bOldSizeRule);
  if (v >= 272) RECORD_FIELD(m_bKeepDefeatedChara);
  if (v >= 287) RECORD_FIELD(m_bD3DPaletteSwap);
  if (v >= 515) RECORD_FIELD(m_nCycleStep);
  if (v >= 289) RECORD_FIELD(m_bPaletteCycle);
  if (v >= 525) RECORD_FIELD(m_bRetriggerFlows);
  RECORD_STRING(m_strTitle);
}

// Clears first, then sets what differs, and replaces every table outright, so it can also reset a
// record already in use.
void cSystemData::SetDefault() {
  ClearFields();
  m_nExtraLifeScore = 100;
  m_bPauseFrontLayer = 1;
  m_bGlyphFont = 0;
  m_nFontFace = kDefaultFontFace;
  m_bRecordReplay = 1;
  m_bTitleMenuPicture = 1;
  m_bStoryRestoreVars = 1;
  m_bChallengeRestoreVars = 1;
  m_bFreeRestoreVars = 1;
  m_bStoryPauseRetry = 1;
  m_bChallengePauseRetry = 1;
  m_nCycleStep = 16;

  m_CarryOver.assign(kCarryOverItems, 0);
  // These are positions in the current table, after the insertions Migrate makes at 16, 14 and 9
  // for earlier files.
  for (int i : {0, 1, 13, 14, 16, 17, 19, 20, 21}) m_CarryOver.At(i) = 1;
  m_LostOnMiss.assign(kCarryOverItems, 0);
  m_LostOnMiss.At(11) = 1;
  m_LostOnMiss.At(12) = 1;

  m_StatusItems.assign(kStatusItemCount, cStatusItem());
  for (int i = 0; i < kStatusItemCount; ++i) {
    cStatusItem& item = m_StatusItems.At(i);
    item.m_bShow = 1;
    item.m_bIcon = 1;
    item.m_bShowNumber = 0;
    item.m_nDigits = kStatusDefaults[i].nDigits;
    item.m_strLabel = kStatusDefaults[i].szLabel;
  }

  // Modes 0 to 2 start enabled with every genre on, the others disabled with none. Files before
  // 186 hold no such table, so these defaults stay in place when they are loaded.
  m_ModeRanking.assign(kPlayModes, cModeRanking());
  for (int i = 0; i < kPlayModes; ++i) {
    cModeRanking& mode = m_ModeRanking.At(i);
    mode.m_bEnabled = i < 3 ? 1 : 0;
    mode.m_Genres.assign(cModeRanking::kGenreCount, i < 3 ? 1 : 0);
  }

  FillMenu(m_TitleMenu, kTitleMenuLabels);
  FillMenu(m_MapMenu, kMapMenuLabels);
  FillMenu(m_OptionMenu, kOptionMenuLabels);

  m_bCarryLives = 1;
  m_bContinuePrompt = 1;
  m_bMapShowLives = 1;
  m_nChallengeStages = 40;
  m_bAllChallengeOpen = 1;

  m_StartLives.assign({5, 5, 5, 99});
  m_InfiniteLives.assign({1, 1, 1, 1});

  m_bMapShowScore = 1;
  m_bMapMenuShowTotal = 1;
  m_bChallengeShowHigh = 1;
  m_bChallengeShowTotal = 1;

  m_Words.assign(std::begin(kDefaultWords), std::end(kDefaultWords));
  m_SystemSounds.assign(kSystemSoundCount, std::string());

  m_SceneBgm.assign(kSceneBgmSlots, 0);
  m_SceneBgmLoop.assign(kSceneBgmSlots, 1);

  // Entries past the six named ones stay blank. Migrate relies on this order: Direct3D at 0 and
  // VSync at 3.
  m_IniKeys.assign(kIniKeyCount, cIniKey());
  m_IniKeys.At(0).SetNumber("Direct3D", 2);
  m_IniKeys.At(1).SetNumber("WindowMode", 0);
  m_IniKeys.At(2).SetNumber("Bpp", 0);
  m_IniKeys.At(3).SetNumber("VSync", 2);
  m_IniKeys.At(4).SetNumber("ShowFps", 1);
  m_IniKeys.At(5).SetText("FreeStage", "");
}

// A table that the file's version lacks is skipped and keeps its present contents until Migrate
// deals with it. The order of the calls is the file's order, and Migrate must wait until all
// tables are in because it shifts their entries.
void cSystemData::Load(cRecordReader& r) {
  const int v = r.Version();
  cRecord::Load(r);
  LoadByteTable(r, m_CarryOver);
  if (v >= 501) LoadByteTable(r, m_LostOnMiss);
  LoadRecordTable(r, m_StatusItems, cStatusItem());
  LoadIntTable(r, m_StartLives);
  if (v >= 191) LoadIntTable(r, m_InfiniteLives);
  if (v >= 186) LoadRecordTable(r, m_ModeRanking, cModeRanking());
  LoadTextTable(r, m_Words);
  LoadTextTable(r, m_SystemSounds);
  LoadIntTable(r, m_SceneBgm);
  if (v >= 202) LoadByteTable(r, m_SceneBgmLoop);
  LoadRecordTable(r, m_TitleMenu, cMenuEntry());
  LoadRecordTable(r, m_MapMenu, cMenuEntry());
  LoadRecordTable(r, m_OptionMenu, cMenuEntry());
  LoadRecordTable(r, m_IniKeys, cIniKey());
  if (v < CURRENT_DATA_VERSION) Migrate(v);
  ClampBgmNumbers();
  // The face names all three fonts: an index outside the table takes the default face.
  if (m_nFontFace < 0 || m_nFontFace >= kFontFaceCount) m_nFontFace = kDefaultFontFace;
}

// The steps run from the lowest version up, and each index refers to the table as the earlier
// steps left it. For a version 160 file, the carry-over value put at 16 moves to 17 when 14 is
// inserted and to 18 when 9 is inserted. Reordering the steps would misplace entries.
void cSystemData::Migrate(int v) {
  if (v < 113) m_bKeepMarkedFlows = 0;
  if (v < 157) m_bTitleMenuPicture = 0;
  if (v < 167) {
    m_bMapShowScore = 1;
    m_bMapMenuShowTotal = 1;
    m_bChallengeShowHigh = 1;
    m_bChallengeShowTotal = 1;
  }
  if (v < 168) {
    m_CarryOver.resize(kCarryOverItems, 0);
    InsertByte(m_CarryOver, 16, 1);
  }
  if (v < 169) {
    // Makes room for the fourth entry before shifting: three entries at 0, 1, 2 end up at 0, 2, 3
    // with the new one at 1.
    m_MapMenu.resize(4, cMenuEntry());
    InsertSlot(m_MapMenu, 1);
    m_MapMenu.At(1).m_bShow = 1;
    m_MapMenu.At(1).m_strLabel = "オートセーブ";
    m_Words.resize(kWordCount);
    // All three go in at 12, last one first, so they end up as ON, OFF, message at 12 to 14. The
    // HP and SP labels inserted further down move them to 14 to 16.
    InsertText(m_Words, 12, "保存先が不明です！一度は「セーブ」して下さい！");
    InsertText(m_Words, 12, "オートセーブＯＦＦ");
    InsertText(m_Words, 12, "オートセーブＯＮ");
  }
  if (v < 170) m_bProportionalFont = 0;
  if (v < 181) {
    // The table comes from the defaults here (a file this old has none); only existing modes.
    const int nModes = std::min(4, static_cast<int>(m_ModeRanking.size()));
    // Touches only modes that exist, at most four, and switches genres 3 and 4 off in each.
    for (int i = 0; i < nModes; ++i) {
      cArray<unsigned char>& genres = m_ModeRanking.At(i).m_Genres;
      genres.resize(cModeRanking::kGenreCount, 0);
      genres.At(3) = 0;
      genres.At(4) = 0;
    }
    m_Words.resize(kWordCount);
    InsertText(m_Words, 8, "残りHP");
    InsertText(m_Words, 9, "残りSP");
  }
  if (v < 184) m_bRecordReplay = 1;
  if (v < 185) m_bExtraLife = 1;
  if (v < 187) {
    m_nColourMode = 0;
    m_byTransR = 0;
    m_byTransG = 177;
    m_byTransB = 0;
  }
  if (v < 188) {
    m_bStoryRestoreVars = 1;
    m_bChallengeRestoreVars = 1;
    m_bFreeRestoreVars = 1;
  }
  if (v < 191) {
    // Differs from SetDefault, where all four are 1: data from before 191 gets the flag for the
    // last entry only.
    m_InfiniteLives.assign({0, 0, 0, 1});
    m_bContinuePrompt = 0;
    m_bMapShowLives = 0;
  }
  if (v < 192) m_bTestRestoreVars = 1;
  if (v < 193) {
    // Padding to the full length first keeps the last words: in a table of 26, those at 22 to 25
    // move to 24 to 27 and only blanks drop off.
    m_Words.resize(kWordCount);
    InsertText(m_Words, 22, "リトライ");
    InsertText(m_Words, 23, "マップへ戻る");
  }
  if (v < 201) {
    m_CarryOver.resize(kCarryOverItems, 0);
    InsertByte(m_CarryOver, 14, 0);
  }
  if (v < 202) m_SceneBgmLoop.assign(kSceneBgmSlots, 1);
  if (v < 205) m_nFontFace = kDefaultFontFace;
  if (v < 210) {
    m_CarryOver.resize(kCarryOverItems, 0);
    InsertByte(m_CarryOver, 9, 0);
  }
  if (v < 214) m_bNoScrollInherit = 1;
  if (v < 224) {
    m_bStoryPauseRetry = 0;
    m_bChallengePauseRetry = 0;
  }
  if (v < 261) m_bOldSizeRule = 1;
  if (v < 272) m_bKeepDefeatedChara = 0;
  if (v < 286) {
    m_IniKeys.resize(kIniKeyCount, cIniKey());
    InsertIniKeySlot(m_IniKeys, 0);
    m_IniKeys.At(0).SetNumber("Direct3D", 1);
    // Read after the insertion, so this is the entry that stood at 2 in the file. Values of 3 and
    // above become 2; lower ones stay.
    if (m_IniKeys.At(3).m_nValue >= 3) m_IniKeys.At(3).m_nValue = 2;
  }
  if (v < 287) m_bD3DPaletteSwap = 1;
  // Needs m_nColourMode to be settled already: files before 187 were given mode 0 above and so get
  // 1 here.
  if (v < 289) m_bPaletteCycle = m_nColourMode == 0 ? 1 : 0;
  if (v < 501) m_LostOnMiss.assign(kCarryOverItems, 0);
  if (v < 515) m_nCycleStep = 16;
  if (v < 525) m_bRetriggerFlows = 1;
}

// Writes every table without version tests, in the order Load reads them for the current version.
// The music numbers are corrected in memory as well, not just in the file.
void cSystemData::Save(cRecordWriter& w) {
  ClampBgmNumbers();
  cRecord::Save(w);
  SaveByteTable(w, m_CarryOver);
  SaveByteTable(w, m_LostOnMiss);
  SaveRecordTable(w, m_StatusItems);
  SaveIntTable(w, m_StartLives);
  SaveIntTable(w, m_InfiniteLives);
  SaveRecordTable(w, m_ModeRanking);
  SaveTextTable(w, m_Words);
  SaveTextTable(w, m_SystemSounds);
  SaveIntTable(w, m_SceneBgm);
  SaveByteTable(w, m_SceneBgmLoop);
  SaveRecordTable(w, m_TitleMenu);
  SaveRecordTable(w, m_MapMenu);
  SaveRecordTable(w, m_OptionMenu);
  SaveRecordTable(w, m_IniKeys);
}

void cSystemData::DescribeTables(cRecordVisitor& v) {
  v.Bytes("m_CarryOver", m_CarryOver);
  v.Bytes("m_LostOnMiss", m_LostOnMiss);
  v.Records("m_StatusItems", m_StatusItems);
  v.Ints("m_StartLives", m_StartLives);
  v.Ints("m_InfiniteLives", m_InfiniteLives);
  v.Records("m_ModeRanking", m_ModeRanking);
  v.Texts("m_Words", m_Words);
  v.Texts("m_SystemSounds", m_SystemSounds);
  v.Ints("m_SceneBgm", m_SceneBgm);
  v.Bytes("m_SceneBgmLoop", m_SceneBgmLoop);
  v.Records("m_TitleMenu", m_TitleMenu);
  v.Records("m_MapMenu", m_MapMenu);
  v.Records("m_OptionMenu", m_OptionMenu);
  v.Records("m_IniKeys", m_IniKeys);
}

// The cast turns a negative number into a huge one (-1 becomes 4294967295), so one comparison
// rejects both ends. With an empty music list every number becomes 0, which is why g_Database must
// be loaded before this record is loaded or saved.
void cSystemData::ClampBgmNumbers() {
  const unsigned nBgm = g_Database.m_Bgm.Size();
  for (int& n : m_SceneBgm) {
    if (static_cast<unsigned>(n) >= nBgm) n = 0;
  }
}

// Returns the left edge that centres a block of words on x, counting 16 pixels per character of
// the widest word and one more column for a marker. With x = 320, a widest word of 5 characters
// and a marker, that is 320 - 96 / 2 = 272.
int cSystemData::CenterTextX(int x, int nFirst, int nCount, int bMarker) {
  int w = 0;
  for (int i = 0; i < nCount; ++i) w = std::max(w, plat::CountSjisChars(m_Words.At(nFirst + i)));
  return x - ((w + (bMarker ? 1 : 0)) * 16) / 2;
}

// Builds one line per word, each ended by a newline and, with a marker, led by a space that keeps
// its column free. The width follows the same rule as CenterTextX, so the two fit together: three
// words, the widest of 5 characters, with a marker give 96 x 48. A count of 0 or less gives empty
// text and zero sizes.
void cSystemData::MakeTextList(int nFirst, int nCount, int bMarker, std::string& strText, int& nW,
                               int& nH) {
  strText.clear();
  nW = 0;
  nH = 0;
  if (nCount <= 0) return;
  int w = 0;
  for (int i = 0; i < nCount; ++i) w = std::max(w, plat::CountSjisChars(m_Words.At(nFirst + i)));
  if (bMarker) ++w;
  for (int i = 0; i < nCount; ++i) {
    if (bMarker) strText += ' ';
    strText += m_Words.At(nFirst + i);
    strText += '\n';
  }
  nW = w * 16;
  nH = nCount * 16;
}

// Counts the genres switched on for a mode. A disabled mode gives 0 even if its genre bytes are
// still set; nMode must be an existing index of m_ModeRanking.
int cSystemData::CountSetFlags(int nMode) {
  const cModeRanking& mode = m_ModeRanking.At(nMode);
  if (!mode.m_bEnabled) return 0;
  return static_cast<int>(
      std::count_if(mode.m_Genres.begin(), mode.m_Genres.end(), [](unsigned char b) { return b != 0; }));
}
