// Removal of running flows together with their definitions and the overlays they started.
#include "objects/chara_base.h"

void cCharaBase::RemoveFlow(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_Flows.size())) {
    ReportContainerFault('V', nIndex, static_cast<int>(m_Flows.size()), static_cast<int>(sizeof(cFlowRun)));
    return;
  }
  cFlowRun& run = m_Flows.At(nIndex);
  run.End(*this);
  RemoveFlowAnimes(run.m_nKey);
  if (nIndex < static_cast<int>(m_Data.m_Flows.size())) m_Data.m_Flows.erase(m_Data.m_Flows.begin() + nIndex);
  m_Flows.erase(m_Flows.begin() + nIndex);
  ReindexFlows();
}

int cCharaBase::RemoveFlowsById(int nId) {
  if (nId == 0) {
    for (cFlowRun& run : m_Flows) run.End(*this);
    m_Flows.clear();
    m_Data.m_Flows.clear();
    m_Overlays.clear();
    ReindexFlows();
    return 0;
  }
  int nFirst = -1;
  for (int i = 0; i < static_cast<int>(m_Flows.size());) {
    if (m_Flows.At(i).m_lpFlow->m_nID != nId) {
      ++i;
      continue;
    }
    if (nFirst < 0) nFirst = i;
    RemoveFlow(i);  // the next flow moves into place i
  }
  return nFirst;
}

void cCharaBase::RemoveMarkedFlows() {
  if (!m_bRemoveFlows) return;
  for (int i = 0; i < static_cast<int>(m_Flows.size());) {
    if (m_Flows.At(i).m_bRemove) {
      RemoveFlow(i);  // the flow that moved down is examined next
    } else {
      ++i;
    }
  }
  m_bRemoveFlows = 0;
}
