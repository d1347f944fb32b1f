// The animation overlays that running flows lay over a character: started by the flows' cues,
// removed, paused and resumed by the flow that started them.
#include "data/database.h"
#include "objects/chara_base.h"

// Lays animation overlays over the character when a running flow reaches a cue, and lets that
// flow's key remove, pause or resume them later. A cue fires only on the update where the flow's
// frame equals its start frame, so a frame passed over while paused or inactive starts nothing.
// Each overlay holds one pattern, always at index 0, and carries the key by which the other three
// methods find it.
void cCharaBase::UpdateFlowAnimes() {
  for (cFlowRun& run : m_Flows) {
    if (!run.m_bActive || run.m_bPaused) continue;
    for (const ANIMECUE& cue : run.m_AnimeCues) {
      if (cue.nStartFrame != run.m_nFrame) continue;
      const int nPatterns = static_cast<int>(g_AnimePatterns.size());
      if (cue.nAnime < 0 || cue.nAnime >= nPatterns) {
        ReportContainerFault('V', cue.nAnime, nPatterns, static_cast<int>(sizeof(ANIMPATTERN)));
        continue;
      }
      ANIMEOVERLAY& overlay = m_Overlays.emplace_back();
      overlay.anim.m_Patterns.push_back(g_AnimePatterns.At(cue.nAnime));
      overlay.bPriority = 1;
      overlay.nLeadIn = cue.nLength;
      overlay.nHold = cue.nHold;
      overlay.nFlowKey = run.m_nKey;
      overlay.bPaused = 0;
      overlay.anim.SetPattern(0, 1);
      if (cue.nSkip != 0) overlay.anim.m_nTime += cue.nSkip;
      ANIMPATTERN& steps = overlay.anim.m_Patterns.At(0);
      if (cue.nHold > 1 && cue.bHold && !steps.empty()) {
        for (ANIMSTEP& step : steps) {
          if (!step.bFlag) continue;
          // A hold of 10 lengthens the first flagged step by 9; later flagged steps keep their
          // duration.
          step.nDuration += cue.nHold - 1;
          break;
        }
      }
    }
  }
}

void cCharaBase::RemoveFlowAnimes(int nFlowKey) {
  m_Overlays.remove_if([nFlowKey](const ANIMEOVERLAY& o) { return o.nFlowKey == nFlowKey; });
}

void cCharaBase::PauseFlowAnimes(int nFlowKey) {
  for (auto it = m_Overlays.begin(); it != m_Overlays.end();) {
    if (it->nFlowKey != nFlowKey) {
      ++it;
    } else if (it->nHold + it->nLeadIn - 1 < 0) {
      // Erased overlays cannot be resumed: hold 0 with lead-in 0 gives -1 and goes, hold 1 gives 0
      // and stays.
      it = m_Overlays.erase(it);
    } else {
      it->bPaused = 1;
      ++it;
    }
  }
}

void cCharaBase::ResumeFlowAnimes(int nFlowKey) {
  for (ANIMEOVERLAY& o : m_Overlays) {
    if (o.nFlowKey == nFlowKey) o.bPaused = 0;
  }
}
