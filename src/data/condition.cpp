/*
 * Reads, upgrades, writes and compares conditions. SetVersionLayout lists the fields in file order
 * for one version, the generic load fills them, and MigrateCondition then turns the kind and
 * status numbers of older files into the current numbering. Code that runs after Load therefore
 * deals with one numbering only.
 */
#include "data/condition.h"

namespace {

// Kind 4 status numbers inserted by a later version: every status from nFrom on moves up one.
// Statuses of the system subject are not renumbered.
void ShiftStatus(signed char& nStatus, signed char nSubject, int nFrom) {
  if (nSubject != COND_SUBJECT_SYSTEM && nStatus >= nFrom) ++nStatus;
}

void ShiftStatusTerms(cCondition& c, int nFrom) {
  if (c.m_nLeftKind == 0) ShiftStatus(c.m_nStatus, c.m_nSubject, nFrom);
  if (c.m_nValueKind == 2) ShiftStatus(c.m_nValueStatus, c.m_nValueSubject, nFrom);
}

void MigrateCondition(cCondition& c, int nVersion) {
  // Comes first because the later steps test the new kind numbers. Below 160 a stored 5 becomes 7
  // and a 6 becomes 8, so the COND_STATUS3 and COND_STATUS2 steps change nothing in those files.
  if (nVersion < 160 && c.m_nKind >= 5) c.m_nKind = static_cast<signed char>(c.m_nKind + 2);
  if (nVersion < 161 && c.m_nKind == COND_STATUS3 && c.m_nStatus == 2) {
    // Swaps 0 and 1, turning "holds" into "not" and back.
    c.m_nCompare = static_cast<signed char>(c.m_nCompare ^ 1);
  }
  // The shift from 10 must precede the shift from 5. In a version 150 file status 9 stays 9 here
  // and then becomes 10; in the other order it would become 10 and then 11.
  if (nVersion < 168 && c.m_nKind == COND_STATUS) ShiftStatusTerms(c, 10);
  if (nVersion < 203 && c.m_nKind == COND_STATUS) ShiftStatusTerms(c, 5);
  if (nVersion < 210 && c.m_nKind == COND_STATUS2) ShiftStatus(c.m_nStatus, c.m_nSubject, 6);
}

}  // namespace

cCondition::cCondition() { ClearFields(); }

void cCondition::SetVersionLayout(int nVersion) {
  ClearLayout();
  RECORD_FIELD(m_nKind);
  RECORD_FIELD(m_nValue);
  if (nVersion >= 110) {
    RECORD_FIELD(m_nRandomLow);
    RECORD_FIELD(m_nRandomHigh);
    RECORD_FIELD(m_nSubject);
    RECORD_FIELD(m_nStatus);
    RECORD_FIELD(m_nLeftKind);
    RECORD_FIELD(m_nVarScope);
    RECORD_FIELD(m_nIndex);
    RECORD_FIELD(m_nValueKind);
    RECORD_FIELD(m_nValueSubject);
    RECORD_FIELD(m_nValueStatus);
    RECORD_FIELD(m_nValueScope);
    RECORD_FIELD(m_nValueIndex);
  } else {
    // Takes up the place of two old fields, so that m_nCompare is still read from its own
    // position.
    AddDiscardField(2, 1, "old1");
    AddDiscardField(2, 1, "old2");
  }
  RECORD_FIELD(m_nCompare);
  if (nVersion > 42) RECORD_FIELD(m_bPercent);
  RECORD_FIELD(m_nShape);
}

void cCondition::Load(cRecordReader& r) {
  cRecord::Load(r);
  if (r.Version() < CURRENT_DATA_VERSION) MigrateCondition(*this, r.Version());
}

void LoadConditions(cConditionList& list, cRecordReader& r) {
  LoadRecordTable(r, list, cCondition());
}

void SaveConditions(cRecordWriter& w, cConditionList& list) { SaveRecordTable(w, list); }

bool CompareCondition(int nCompare, int nLeft, int nRight) {
  switch (nCompare) {
    case COND_CMP_EQUAL: return nLeft == nRight;
    case COND_CMP_NOTEQUAL: return nLeft != nRight;
    case COND_CMP_ATLEAST: return nLeft >= nRight;
    case COND_CMP_ATMOST: return nLeft <= nRight;
    case COND_CMP_GREATER: return nLeft > nRight;
    case COND_CMP_LESS: return nLeft < nRight;
    default: return false;
  }
}
