// Fuzz target: a stage file, as the player reads it; its save, read back; the stage part of a
// replay written from it and its start snapshot; the same bytes read by a load that is ended after
// a few records.
#include "data/stage_data.h"
#include "fuzz_target.h"

namespace {

// A stage with something in every table: kinds that inherit, flows with commands, placements.
cStageData SampleStage() {
  cStageData s;
  s.m_strText = "面1";
  s.m_nWidth = 40;
  s.m_nHeight = 30;
  s.m_nScrollMinX = 25;
  s.m_nHitCheckLevel = 13;
  s.m_vResultItems = {1, 0, 1, 1, 0};
  s.m_RemoveArea[1] = cStageSubRec(1, 0, 1, 0, 2);
  cCharaData kind;
  kind.m_strName = "敵";
  kind.m_nGraphicNumber = 3;
  cFlowData flow = NewListFlow();
  flow.m_Conditions.resize(1);
  cCommandData shot;
  shot.m_nKind = CMD_SHOT;
  shot.m_pShot = std::make_shared<cEdShot>();
  flow.m_Commands = {shot};
  kind.m_Flows = {flow};
  s.m_vCharaKinds = {cCharaData(), kind};
  cCharaData heir;
  heir.m_nInheritSelector = 2;
  heir.m_nInheritIndex = 1;
  heir.m_InheritFlags[0] = heir.m_InheritFlags[36] = 1;
  heir.m_nFaction = CHARA_FACTION_PLAYER;
  s.m_vCharas = {heir};
  cBlockData block;
  block.m_nGraphicNumber = 2;
  block.m_nItemSelector = 2;
  block.m_nItemIndex = 1;
  block.m_nX = 3;
  s.m_vBlocks = {block};
  cItemData item;
  cCommandData get;
  get.m_nSet = 1;
  get.m_nKind = 9;
  get.m_Params = {1, 4};
  item.m_Commands = {get};
  s.m_vItemKinds = {cItemData(), item};
  s.m_vBackgrounds[0].m_strFile = "sky.bmp";
  cStringEntry text;
  text.m_str = "abc";
  s.m_vStrings = {text};
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PlayerSwitches();
  cStageData stage;
  if (!stage.LoadBytes(data, size)) return 0;
  stage.FindHero();
  const std::vector<unsigned char> once = stage.SaveBytes();
  // With the stage as its own start, the replay's stage part is the stage file itself.
  cStageData start;
  stage.MakeStartSnapshot(start);
  cRecordWriter w;
  w.WriteVersion();
  stage.SaveForReplay(w, start);
  fuzz::Check(w.Bytes() == once, "a replay's stage part is the stage file");
  stage.RestoreFromSnapshot(start);
  cStageData again;
  fuzz::Check(again.LoadBytes(once.data(), once.size()) == 1, "a saved stage loads");
  fuzz::Check(again.SaveBytes() == once, "a saved stage saves the same again");

  // Ended after five records: refused, nothing else.
  cRecordReader r(data, size);
  fuzz::Check(r.ReadVersion(), "the version word reads");
  int nRecords = 0;
  STAGELOADCONTROL control;
  control.fnStop = [&nRecords] { return ++nRecords > 5; };
  control.bCheckEndMark = true;
  cStageData ended;
  ended.LoadStage(r, control);
  return 0;
}

std::vector<Bytes> FuzzSeeds() {
  cStageData now = SampleStage();
  const std::vector<unsigned char> b = now.SaveBytes();
  // Version 124: removal areas with the left side only, no end mark.
  g_nDataVersion = 124;
  cStageData old;
  old.m_vItems.resize(1);
  const std::vector<unsigned char> o = old.SaveBytes();
  g_nDataVersion = CURRENT_DATA_VERSION;
  return {Bytes(b.begin(), b.end()), Bytes(o.begin(), o.end())};
}
