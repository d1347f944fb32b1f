/*
 * Loads, checks, saves and dumps flows and their key conditions. A flow is its own fields followed
 * by three lists, and Load and Save must go through them in the same order. Commands are validated
 * after loading and before saving. The list functions at the end read and write whole lists and
 * drop marked flows.
 */
#include "data/flow.h"

#include "base/main_window.h"
#include "data/system_data.h"

// ---- cKeyCondData ----

cKeyCondData::cKeyCondData() {
  ClearFields();
  // A new condition has every key at KEYCOND_ANY, the value Load also uses for padding.
  m_Keys.assign(kKeyCondKeyCount, KEYCOND_ANY);
}

void cKeyCondData::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nMirror);
  RECORD_FIELD(m_nMinTime);
  RECORD_FIELD(m_nMaxTime);
  RECORD_FIELD(m_bAnyTime);
  RECORD_FIELD(m_nCombination);
}

void cKeyCondData::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadByteTable(r, m_Keys);
  // The engine reads every key: a short array tests the missing keys as "--".
  if (m_Keys.size() < static_cast<std::size_t>(kKeyCondKeyCount)) m_Keys.resize(kKeyCondKeyCount, KEYCOND_ANY);
}

void cKeyCondData::Save(cRecordWriter& w) {
  cRecord::Save(w);
  SaveByteTable(w, m_Keys);
}

void cKeyCondData::DescribeTables(cRecordVisitor& v) { v.Bytes("m_Keys", m_Keys); }

// ---- cFlowData ----

cFlowData::cFlowData() { ClearFields(); }

void cFlowData::SetVersionLayout(int) {
  ClearLayout();
  RECORD_FIELD(m_nID);
  RECORD_FIELD(m_nLetter);
  RECORD_FIELD(m_bRemove);
  RECORD_FIELD(m_nCondMode);
  RECORD_FIELD(m_bCondOnce);
  RECORD_FIELD(m_nTrigger);
  RECORD_FIELD(m_nKeyAllowance);
  RECORD_FIELD(m_bKeyLevel);
}

void cFlowData::Load(cRecordReader& r) {
  cRecord::Load(r);
  LoadConditions(m_Conditions, r);
  ReadKeyCondList(m_KeyConds, r);
  ReadCommandList(m_Commands, r);
  const int v = r.Version();
  if (v < CURRENT_DATA_VERSION) {
    // Triggers inserted by later versions move the old numbers up.
    if (v <= 131 && m_nTrigger >= FLOW_TRIGGER_BLOCK_LEFT) m_nTrigger = static_cast<signed char>(m_nTrigger + 1);
    // Compares the trigger after the first shift, so the order of these steps matters.
    if (v < 163 && m_nTrigger != FLOW_TRIGGER_ALWAYS) m_nLetter = 0;
    // A trigger that passes both shift tests moves up by 1 and then by 2, so 3 in all.
    if (v < 164 && m_nTrigger >= FLOW_TRIGGER_HIT_BLOCKCHARA) m_nTrigger = static_cast<signed char>(m_nTrigger + 2);
  }
  Validate();
}

void cFlowData::Save(cRecordWriter& w) {
  // May change the commands in memory, not just the written data.
  Validate();
  cRecord::Save(w);
  SaveConditions(w, m_Conditions);
  SaveRecordTable(w, m_KeyConds);
  SaveCommandList(w, m_Commands);
}

void cFlowData::DescribeTables(cRecordVisitor& v) {
  v.Records("m_Conditions", m_Conditions);
  v.Records("m_KeyConds", m_KeyConds);
  v.Records("m_Commands", m_Commands);
}

void cFlowData::Validate() {
  for (cCommandData& c : m_Commands) c.Validate();
}

void cFlowData::ValidateRefs() {
  // Neither Load nor Save calls this; the caller decides when references can be checked.
  for (cCommandData& c : m_Commands) c.ValidateRefs();
}

// ---- lists ----

cFlowData NewListFlow() {
  cFlowData f;
  // Set on top of the constructor's state, so flows made elsewhere do not get this 3 by
  // themselves.
  f.m_nKeyAllowance = 3;
  return f;
}

void ReadFlowList(cArray<cFlowData>& list, cRecordReader& r) { LoadRecordTable(r, list, NewListFlow()); }

void SaveFlowList(cRecordWriter& w, cArray<cFlowData>& list) { SaveRecordTable(w, list); }

void ReadKeyCondList(cArray<cKeyCondData>& list, cRecordReader& r) { LoadRecordTable(r, list, cKeyCondData()); }

void RemoveFlaggedFlows(cArray<cFlowData>& list) {
  // The remaining flows keep their order but move up: marks 0, 1, 0 leave the first and third, now
  // at 0 and 1. Earlier indexes and pointers into the list no longer hold.
  std::erase_if(list, [](const cFlowData& f) { return f.m_bRemove != 0; });
}

// Only gives the answer; the removal is a separate call. Either g_bFromEditor or a nonzero
// m_bKeepMarkedFlows is enough to keep the marked flows.
bool RemovesFlaggedFlows() { return !g_bFromEditor && g_SystemData.m_bKeepMarkedFlows == 0; }
