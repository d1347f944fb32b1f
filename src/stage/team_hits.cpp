// Team hits and item contact: shots against characters, characters against characters and shots
// against shots of different team lists, the player's item pickup, the giving of an item, and the
// deaths these lead to. Results: 0 go on, 1 the stage is cleared, 2 the player died.
#include <vector>

#include "data/item_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "sound/sound_requests.h"
#include "stage/stage_scene.h"

namespace {

enum : int { SE_HIT = 7, SE_PLAYER_DEATH = 8, SE_CHARA_DEATH = 9 };
enum : int { TRIGGER_BODY_CONTACT = 4, TRIGGER_SHOT_CONTACT = 7, TRIGGER_ITEM_CONTACT = 8 };

// A character erased while a walk runs (a tombstone of the character list).
bool IsErased(const cCharaBase& obj) {
  const auto* pChara = dynamic_cast<const cChara*>(&obj);
  return pChara && pChara->m_bErased;
}

// A team list as it stands; its pointers stay valid while a walk holds the tombstones.
std::vector<cCharaBase*> Members(const OBJLIST& list) { return {list.begin(), list.end()}; }

// The object's own box: x, y, right, bottom.
DRECT BoxOf(const cGameObject& obj) { return {obj.m_dX, obj.m_dY, obj.m_dRight, obj.m_dBottom}; }

bool OnScreenOrAll(const cGameObject& obj) { return !g_StageData.m_bOnScreenOnly || obj.m_bOnScreen; }

bool HasBodyHit(const cCharaBase& obj) { return obj.m_Data.m_nContactPower != 0 || obj.m_Data.m_nContactImpact != 0; }

// Takes part in body contact: on screen (when judged so), not solid, present, not dying.
bool CanTouch(const cCharaBase& obj) {
  return OnScreenOrAll(obj) && !obj.m_Data.m_bBlockChara && obj.m_bAppeared && !obj.m_bDying && !IsErased(obj);
}

// Can be hit by a shot: on screen (when judged so), present, not dying, shots not passing.
bool CanBeShot(const cCharaBase& obj) {
  return OnScreenOrAll(obj) && obj.m_bAppeared && !obj.m_bDying && obj.m_Data.m_nInvincible != 2 && !IsErased(obj);
}

bool HasHit(const cShot& shot, int nSerial) {
  for (int n : shot.m_HitList) {
    if (n == nSerial) return true;
  }
  return false;
}

int Kill(cStageScene& scene, cCharaBase& obj) {
  scene.LogCall("kill", obj.m_nSerial, 0);
  return obj.Die();
}

void PlayUserSound(cStageScene& scene, int nSound) {
  if (nSound == 0) return;
  scene.LogCall("sound", 0, nSound + 16);
  RequestUserSE(nSound);
}

// Removes a shot from the team list it is walked in, then from its own team list and m_Shots.
void RemoveShot(cStageScene& scene, TEAMLIST& list, cShot& shot) {
  list.remove(&shot);
  scene.EraseShot(shot);
}

// The shot's item given to player 0 as a temporary present item; 0 when it carries none.
int GiveShotItem(cStageScene& scene, const cShot& shot) {
  const cEdShot& params = shot.m_LaunchParams;
  if (params.m_nItemList == 0) return 0;
  const cItemData* pDef = GetItemData(params.m_nItemList, params.m_nItemIndex);
  if (!pDef) return 0;
  cItemData def = *pDef;
  cItem item;
  item.Create(0, def, 0);
  item.m_bAppeared = 1;
  return scene.ApplyItem(&item, Player0());
}

// The after-hit part of a shot hit on a character: death or invincibility. 1 or 2 ends the
// judgement.
int ResolveShotHit(cStageScene& scene, cCharaBase& victim, const cShot& shot) {
  if (victim.TakeDamageFromShot(shot)) {
    if (victim.m_nFaction == 1) scene.PlaySE(SE_CHARA_DEATH);
    const int r = scene.DeathTest(victim);
    if (r == 1 || r == 2) return r;
  } else {
    scene.PlaySE(SE_HIT);
    victim.StartInvincible();
  }
  return 0;
}

// One shot against the characters of one list; bUsed is set when a non-piercing shot hit.
int JudgeShotVsList(cStageScene& scene, cShot& shot, const OBJLIST& list, bool& bUsed) {
  const cEdShot& params = shot.m_LaunchParams;
  const bool bHarms = params.m_nPower != 0 || params.m_nImpact != 0 || params.m_nItemList != 0;
  for (cCharaBase* pVictim : Members(list)) {
    cCharaBase& victim = *pVictim;
    if (!CanBeShot(victim) || !IsRectOverlap(victim.m_ShotBox.rect, shot.m_AttackRect)) continue;
    if (HasHit(shot, victim.m_nSerial)) continue;
    scene.FireTrigger(victim, TRIGGER_SHOT_CONTACT);
    if (!bHarms || victim.IsInvincible()) continue;
    if (const int r = ResolveShotHit(scene, victim, shot)) return r;
    if (shot.m_bIsShot && !params.m_bPierce) {
      bUsed = true;
    } else {
      shot.m_HitList.push_back(victim.m_nSerial);
    }
    if (const int r = GiveShotItem(scene, shot)) return r;
  }
  return 0;
}

int JudgeShotsVsCharas(cStageScene& scene) {
  for (int c = 0; c < kTeamCount; ++c) {
    for (int d = 0; d < kTeamCount; ++d) {
      if (d == c) continue;
      TEAMLIST& shots = scene.m_TeamShots.At(c);
      for (auto it = shots.begin(); it != shots.end();) {
        cShot& shot = **it;
        ++it;
        if (!OnScreenOrAll(shot)) continue;
        bool bUsed = false;
        if (const int r = JudgeShotVsList(scene, shot, scene.m_Groups.At(d), bUsed)) return r;
        if (bUsed) RemoveShot(scene, shots, shot);
      }
    }
  }
  return 0;
}

// The after-hit part of a body hit on one side: death or invincibility against the attacker.
int ResolveBodyHit(cStageScene& scene, cCharaBase& victim, int nHit, int nAttackerSerial) {
  if (nHit) {
    if (victim.m_nFaction == 1) scene.PlaySE(SE_CHARA_DEATH);
    const int r = scene.DeathTest(victim);
    if (r == 1 || r == 2) return r;
  } else {
    victim.StartInvincibleFrom(nAttackerSerial);
  }
  return 0;
}

int JudgeCharaPair(cStageScene& scene, cCharaBase& o, cCharaBase& q) {
  scene.FireTrigger(o, TRIGGER_BODY_CONTACT);
  scene.FireTrigger(q, TRIGGER_BODY_CONTACT);
  const bool bHurtO = HasBodyHit(q) && !o.IsInvincibleTo(q.m_nSerial);
  const int nHitO = bHurtO ? o.TakeDamageFromChara(q) : 0;
  const bool bHurtQ = HasBodyHit(o) && !q.IsInvincibleTo(o.m_nSerial);
  const int nHitQ = bHurtQ ? q.TakeDamageFromChara(o) : 0;
  if (!bHurtO && !bHurtQ) return 0;
  scene.PlaySE(SE_HIT);
  if (bHurtO) {
    if (const int r = ResolveBodyHit(scene, o, nHitO, q.m_nSerial)) return r;
  }
  if (bHurtQ) {
    if (const int r = ResolveBodyHit(scene, q, nHitQ, o.m_nSerial)) return r;
  }
  return 0;
}

int JudgeCharasVsCharas(cStageScene& scene) {
  for (int i = 0; i < kTeamCount; ++i) {
    for (int j = i + 1; j < kTeamCount; ++j) {
      const std::vector<cCharaBase*> second = Members(scene.m_Groups.At(j));
      for (cCharaBase* pO : Members(scene.m_Groups.At(i))) {
        for (cCharaBase* pQ : second) {
          if (!CanTouch(*pO) || !CanTouch(*pQ) || !IsRectOverlap(pO->m_HitBox.rect, pQ->m_HitBox.rect)) continue;
          if (const int r = JudgeCharaPair(scene, *pO, *pQ)) return r;
        }
      }
    }
  }
  return 0;
}

void JudgeShotsVsShots(cStageScene& scene) {
  for (int i = 0; i < kTeamCount; ++i) {
    for (int j = i + 1; j < kTeamCount; ++j) {
      TEAMLIST& first = scene.m_TeamShots.At(i);
      TEAMLIST& second = scene.m_TeamShots.At(j);
      for (auto ia = first.begin(); ia != first.end();) {
        cShot& a = **ia;
        ++ia;
        bool bUsedA = false;
        for (auto ib = second.begin(); ib != second.end();) {
          cShot& b = **ib;
          ++ib;
          const bool bBreakA = a.m_LaunchParams.m_bHitShots != 0;
          const bool bBreakB = b.m_LaunchParams.m_bHitShots != 0;
          if ((!bBreakA && !bBreakB) || !IsRectOverlap(BoxOf(a), BoxOf(b))) continue;
          bool bRemoveB = false;
          if (bBreakA && bBreakB) {
            const int nA = a.m_LaunchParams.m_nShotStrength;
            const int nB = b.m_LaunchParams.m_nShotStrength;
            if (nB >= nA) bUsedA = true;
            if (nA >= nB) bRemoveB = true;
          } else if (bBreakA) {
            bUsedA = true;
          } else {
            bRemoveB = true;
          }
          if (bRemoveB) RemoveShot(scene, second, b);
        }
        if (bUsedA) RemoveShot(scene, first, a);
      }
    }
  }
}

}  // namespace

int cStageScene::JudgeTeamHits() {
  cListWalk walk(*this);
  const int nStep = m_nSubStep - 1;
  const bool bSkipShots = g_StageData.m_nTeamHitLevel != 0 && nStep >= 0 &&
                          nStep < static_cast<int>(m_HitSteps.size()) && m_HitSteps[static_cast<std::size_t>(nStep)] == 0;
  if (!bSkipShots) {
    if (const int r = JudgeShotsVsCharas(*this)) return r;
  }
  if (const int r = JudgeCharasVsCharas(*this)) return r;
  JudgeShotsVsShots(*this);
  return 0;
}

int cStageScene::HitPlayerVsItems(cPlayer& player) {
  cListWalk walk(*this);
  for (cItem& item : g_Items) {
    if (item.m_bErased || !item.m_bAppeared || item.m_Data.m_bTransparent) continue;
    const int nMode = item.m_Data.m_nTakeMode;
    if (nMode == ITEM_TAKE_NEVER) continue;
    if (!IsRectOverlap(player.m_PickupBox.rect, BoxOf(item))) {
      if (nMode == ITEM_TAKE_ALWAYS) player.ForgetItemContact(item.m_nSerial);
      continue;
    }
    FireTrigger(player, TRIGGER_ITEM_CONTACT);
    if (nMode == ITEM_TAKE_ALWAYS) {
      if (!player.IsNewItemContact(item.m_nSerial)) continue;
      player.m_TouchedItems.push_back(item.m_nSerial);
    }
    const int r = ApplyItem(&item, Player0());
    if (nMode == ITEM_TAKE_ONCE) EraseItemNode(item);
    if (r) return r;
  }
  return 0;
}

int cStageScene::ApplyItem(cItem* pItem, cCharaBase* pPlayer) {
  if (!pItem || pItem->m_nGraphicId == 0 || pItem->m_Data.m_nTakeMode == ITEM_TAKE_NEVER || !pItem->m_bAppeared) return 0;
  auto* pTaker = dynamic_cast<cPlayer*>(pPlayer);
  if (!pTaker) return 0;
  LogCall("item", pItem->m_nSerial, 0);
  const cItemData& def = pItem->m_Data;
  // The pop-up shows the item's picture: its graphic kind, number and pattern.
  if (def.m_bPopup) pTaker->AddNumberPopup(def.m_nGraphicKind, def.m_nGraphicNumber, def.m_nGraphicPattern);
  PlayUserSound(*this, def.m_nSound);
  return pTaker->RunItemCommands(def.m_Commands);
}

int cStageScene::DeathTest(cCharaBase& obj) {
  if (obj.m_nFaction == 0) return 2;
  if (obj.m_bDying) return 0;
  return Kill(*this, obj);
}

int cStageScene::DieAfterTest(cCharaBase& obj) {
  const int r = DeathTest(obj);
  int nPlayer = 0;
  if (r == 2) {
    PlaySE(SE_PLAYER_DEATH);
    if (cPlayer* pPlayer = Player0()) nPlayer = Kill(*this, *pPlayer);
  }
  if (r == 1 || nPlayer == 1) OnStageClear();
  return r;
}

int cStageScene::ReapDeadCharas() {
  if (cPlayer* pPlayer = Player0(); pPlayer && pPlayer->m_nHP <= 0) {
    PlaySE(SE_PLAYER_DEATH);
    if (Kill(*this, *pPlayer) == 1) OnStageClear();
    return 1;
  }
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (chara.m_bErased) continue;
    if (chara.m_bVanish) {
      EraseCharaNode(chara);
      continue;
    }
    if (chara.m_nHP > 0) continue;
    const int r = DieAfterTest(chara);
    if (g_SystemData.m_bKeepDefeatedChara) {
      if (r == 1) {
        EraseCharaNode(chara);
        return 1;
      }
      PlaySE(SE_CHARA_DEATH);
    } else {
      EraseCharaNode(chara);
    }
    if (r != 0) return 1;
  }
  return 0;
}
