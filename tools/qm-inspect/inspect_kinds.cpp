/*
 * Turns one data file of a named kind into JSON, or writes it back, by handing the work to the
 * record classes themselves. A caller looks a kind up by name, calls the row's pMake for a fresh
 * object, then Load, and after that Save or Json on the same object. Most kinds share two
 * templates, one for a file that is a single root record and one for a file that is one table of
 * the database; a replay has a class of its own because it holds several records. Each object
 * keeps the file version from its load, which Json prints.
 */
#include "inspect_kinds.h"

#include "data/block_data.h"
#include "data/boot_data.h"
#include "data/chara_data.h"
#include "data/common_palette.h"
#include "data/condition.h"
#include "data/database.h"
#include "data/flow.h"
#include "data/item_data.h"
#include "data/option_data.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/record_json.h"
#include "data/replay_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"

namespace {

// A file that holds one root record.
template <class T>
class cRootRecord : public cInspected {
 public:
  bool Load(const char* szPath, std::string& strFailure) override {
    m_nVersion = 0;
    const bool bOk = m_Record.LoadFile(szPath, &strFailure) != 0;
    // g_nFileVersion is shared by all loads, so its value is copied straight after this one. It is
    // taken even when the load failed.
    m_nVersion = g_nFileVersion;
    return bOk;
  }
  bool Save(const char* szPath) override { return m_Record.SaveFile(szPath) != 0; }
  std::string Json() override {
    cJsonRecordWriter out;
    out.BeginRecord();
    out.Number("fileVersion", m_nVersion);
    // BeginMember only opens the member; Describe then supplies its value, so the two calls must
    // stay together and in this order.
    out.BeginMember("record");
    m_Record.Describe(out);
    out.EndRecord();
    return out.Text();
  }

 private:
  T m_Record;
  int m_nVersion = 0;
};

// A database file: one table, loaded over the defaults the database starts with.
template <class T, cArray<T> cDatabase::*Table>
class cDatabaseTable : public cInspected {
 public:
  bool Load(const char* szPath, std::string& strFailure) override {
    // The member pointer given as template argument selects the one table that is loaded, saved
    // and printed.
    const bool bOk = LoadTableFile(m_Database.*Table, szPath, &strFailure) != 0;
    m_nVersion = g_nFileVersion;
    return bOk;
  }
  bool Save(const char* szPath) override { return SaveTableFile(m_Database.*Table, szPath) != 0; }
  std::string Json() override {
    cJsonRecordWriter out;
    out.BeginRecord();
    out.Number("fileVersion", m_nVersion);
    out.Records("elements", m_Database.*Table);
    out.EndRecord();
    return out.Text();
  }

 private:
  // A whole database per object, though only the selected table is read from the file or written
  // to it.
  cDatabase m_Database;
  int m_nVersion = 0;
};

// A replay file: the stage part, the replay record and (above version 172) the progress
// snapshot. A re-save writes the stage part as it was read (its start snapshot is the stage itself).
class cReplayFile : public cInspected {
 public:
  bool Load(const char* szPath, std::string& strFailure) override {
    std::unique_ptr<cRecordReader> r = OpenRecordRead(szPath);
    if (!r) {
      strFailure = "the file cannot be opened";
      return false;
    }
    m_nVersion = g_nFileVersion;
    // The record reads are skipped when the reader is already damaged on opening.
    const bool bOk = r->Ok() && LoadReplayRecords(*r, m_Stage, m_Replay, m_Progress) != 0;
    // The damage text has to be fetched before CloseRecordFile takes the reader. It is assigned
    // whatever the outcome, so the return value alone tells success.
    strFailure = r->DamageText();
    CloseRecordFile(r);
    // Save passes m_Start beside m_Stage, so the snapshot must exist before any save.
    m_Stage.MakeStartSnapshot(m_Start);
    return bOk;
  }
  bool Save(const char* szPath) override {
    std::unique_ptr<cRecordWriter> w = OpenRecordWrite(szPath);
    if (!w) return false;
    SaveReplayRecords(*w, m_Stage, m_Start, m_Replay, m_Progress);
    // Success is judged by the close alone, so its result must not be dropped.
    return CloseRecordFile(w) != 0;
  }
  std::string Json() override {
    cJsonRecordWriter out;
    out.BeginRecord();
    out.Number("fileVersion", m_nVersion);
    out.BeginMember("stage");
    m_Stage.Describe(out);
    out.BeginMember("replay");
    m_Replay.Describe(out);
    // A version 172 file gets no "progress" member; a version 173 file does.
    if (m_nVersion > 172) {
      out.BeginMember("progress");
      m_Progress.Describe(out);
    }
    out.EndRecord();
    return out.Text();
  }

 private:
  cStageData m_Stage;
  cStageData m_Start;
  cReplayData m_Replay;
  cProgressData m_Progress;
  int m_nVersion = 0;
};

// A plain function per class, so that its address fits the pMake pointer of a table row. Every
// call gives a new object owned by the caller.
template <class K>
std::unique_ptr<cInspected> Make() {
  return std::make_unique<K>();
}

// The names are matched as written here, and the order of the rows is the order in which
// InspectKindNames lists them.
const InspectKind kKinds[] = {
    {"system", Make<cRootRecord<cSystemData>>},
    {"animeset", Make<cDatabaseTable<cAnimeSet, &cDatabase::m_AnimeSet>>},
    {"anime", Make<cDatabaseTable<cAnime, &cDatabase::m_Anime>>},
    {"charaexc", Make<cDatabaseTable<cBmpCharaExc, &cDatabase::m_BmpCharaExc>>},
    {"swordtype", Make<cDatabaseTable<cSwordType, &cDatabase::m_SwordType>>},
    {"effect", Make<cDatabaseTable<cEffectInfo, &cDatabase::m_Effect>>},
    {"charaeffect", Make<cDatabaseTable<cCharaEffectInfo, &cDatabase::m_CharaEffect>>},
    {"screffect", Make<cDatabaseTable<cScrEffectInfo, &cDatabase::m_ScrEffect>>},
    {"picture", Make<cDatabaseTable<cPictureInfo, &cDatabase::m_Picture>>},
    {"sound", Make<cDatabaseTable<cSoundInfo, &cDatabase::m_Sound>>},
    {"bgm", Make<cDatabaseTable<cBgmInfo, &cDatabase::m_Bgm>>},
    {"worldmap", Make<cRootRecord<cWorldMapData>>},
    {"palette", Make<cRootRecord<cCommonPalette>>},
    {"stage", Make<cRootRecord<cStageData>>},
    {"cond", Make<cRootRecord<cCondition>>},
    {"block", Make<cRootRecord<cBlockData>>},
    {"chara", Make<cRootRecord<cCharaData>>},
    {"item", Make<cRootRecord<cItemData>>},
    {"flow", Make<cRootRecord<cFlowData>>},
    {"command", Make<cRootRecord<cCommandData>>},
    {"move", Make<cRootRecord<cEdMove>>},
    {"shot", Make<cRootRecord<cEdShot>>},
    {"option", Make<cRootRecord<cOptionData>>},
    {"progress", Make<cRootRecord<cProgressData>>},
    {"replay", Make<cReplayFile>},
    {"ranking", Make<cRootRecord<cRankFile>>},
    {"boot", Make<cRootRecord<cBootData>>},
};

}  // namespace

// The match is exact, so "Stage" does not find "stage". The returned pointer leads into the
// constant table and stays valid for the whole run; the caller must not free it.
const InspectKind* FindInspectKind(const std::string& strName) {
  for (const InspectKind& k : kKinds) {
    if (strName == k.szName) return &k;
  }
  return nullptr;
}

std::string InspectKindNames() {
  std::string s;
  for (const InspectKind& k : kKinds) {
    // The text is empty only before the first name, so no separator leads or trails the list.
    if (!s.empty()) s += ", ";
    s += k.szName;
  }
  return s;
}
