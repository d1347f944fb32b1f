// Solid characters: characters that act as moving blocks. One object's collision with all of
// them (push-out, landing and riding, head bumps, squeezing), the carried move of a rider, and
// the searches for solid characters.
#include "base/numeric.h"
#include "objects/chara.h"
#include "stage/stage_scene.h"

namespace {

// The first two are fired on the object that collides, the last two on the character that carries
// it.
enum : int { TRIGGER_TOUCH_SOLID = 5, TRIGGER_ON_SOLID = 6, TRIGGER_RIDDEN_BY_PLAYER = 16, TRIGGER_RIDDEN = 17 };

// The common filter of the searches and collision tests here: a character stops being solid as
// soon as it starts dying, before it is erased.
bool IsSolid(const cChara& chara) {
  return !chara.m_bErased && chara.m_Data.m_bBlockChara && chara.m_bAppeared && !chara.m_bDying;
}
// Both conditions are needed: an object under gravity collides with solid characters even in block
// mode 0.
bool PassesBlocks(const cGameObject& obj) { return obj.m_bNoGravity && obj.m_nBlockMode == 0; }

DRECT BoxOf(const cGameObject& obj) { return DRECT{obj.m_dX, obj.m_dY, obj.m_dRight, obj.m_dBottom}; }
// The saved position is stored as left, top, right, bottom. The collision compares it with the
// current box to tell which side the contact came from.
DRECT SavedBoxOf(const cCharaBase& obj) {
  return DRECT{obj.m_SavedPos[0], obj.m_SavedPos[1], obj.m_SavedPos[2], obj.m_SavedPos[3]};
}
bool Overlaps(const cChara& chara, const DRECT& r) { return chara.OverlapsRect(r.left, r.top, r.right, r.bottom) != 0; }
bool OverlapsX(const DRECT& a, const DRECT& b) { return a.left <= b.right && b.left <= a.right; }

// The overlap extents of box a (the object) and box c, each plus 1; both 0 without overlap.
void OverlapExtents(const DRECT& a, const DRECT& c, double& w, double& h) {
  // Edges are inclusive pixels, hence the + 1: a from 0 to 31 and c from 20 to 51 give a width of
  // 12. When c starts inside a, the extent runs from c's near edge to a's far edge, even if c ends
  // earlier.
  if (!IsRectOverlap(a, c)) {
    w = h = 0;
    return;
  }
  w = (a.right >= c.left && c.left > a.left ? a.right - c.left : c.right - a.left) + 1;
  h = (a.bottom >= c.top && c.top > a.top ? a.bottom - c.top : c.bottom - a.top) + 1;
}

// A candidate position of a push and the character that gives it.
struct PUSH {
  // Each push direction has one of these. The searches fill it through Offer and the object is
  // moved only afterwards, so the characters are all tested against the same starting box.
  bool bSet = false;
  double dPos = 0;
  double dSpeed = 0;  // the pusher's speed on the push's axis
  cChara* pBy = nullptr;
};
// Keeps the largest (bLargest) or the smallest position; an equal one keeps the earlier pusher.
void Offer(PUSH& push, double dPos, cChara& by, double dSpeed, bool bLargest) {
  // The first offer is accepted whatever its position. Pushes right and down keep the largest
  // position and pushes left and up the smallest, so the object clears the pusher that reaches
  // farthest.
  if (push.bSet && (bLargest ? dPos <= push.dPos : dPos >= push.dPos)) return;
  push.bSet = true;
  push.dPos = dPos;
  push.dSpeed = dSpeed;
  push.pBy = &by;
}

// The place test of a position copy: the four cell corners of a box against solid blocks.
bool BoxTouchesSolidBlock(cStageScene& scene, const DRECT& box, int nTeam) {
  // A shift by 5 turns map pixels into 32-pixel cells: 100.7 becomes 100, then cell 3. A corner
  // without a cell counts as free.
  const int nLeft = TruncToInt(box.left) >> 5, nTop = TruncToInt(box.top) >> 5;
  const int nRight = TruncToInt(box.right) >> 5, nBottom = TruncToInt(box.bottom) >> 5;
  const int corners[4][2] = {{nLeft, nTop}, {nLeft, nBottom}, {nRight, nTop}, {nRight, nBottom}};
  for (const auto& corner : corners) {
    cBlockCell* pCell = scene.GetBlockCell(corner[0], corner[1]);
    if (pCell && pCell->GetHitKind(nTeam) != BLOCK_HIT_NONE) return true;
  }
  return false;
}

DRECT MovedY(const DRECT& box, double y) { return DRECT{box.left, y, box.right, y + (box.bottom - box.top)}; }

}  // namespace

// Searches.

int cStageScene::OverlapsSolidChara(const cCharaBase& obj, int nExceptSerial) {
  // The extra serial lets a caller ignore one more character besides the object itself.
  if (PassesBlocks(obj)) return 0;
  const DRECT box = BoxOf(obj);
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial || chara.m_nSerial == nExceptSerial) continue;
    if (Overlaps(chara, box)) return 1;
  }
  return 0;
}

// Same test as OverlapsSolidChara, but over the list that is passed in. The answer is only 1 or 0,
// not the character found.
int cStageScene::FindOverlappingSolid(const cCharaBase& obj, std::list<cChara>& list) {
  if (PassesBlocks(obj)) return 0;
  const DRECT box = BoxOf(obj);
  cListWalk walk(*this);
  for (cChara& chara : list) {
    if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial) continue;
    if (Overlaps(chara, box)) return 1;
  }
  return 0;
}

int cStageScene::IsOnRiddenChara(const cCharaBase& obj) {
  // A strip reaching 5 pixels below the feet, so a rider keeps its carrier over a small gap: with
  // the bottom at 200, a carrier top at 204 still counts.
  const DRECT strip{obj.m_dX, obj.m_dBottom, obj.m_dRight, obj.m_dBottom + 5};
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (chara.m_nSerial != obj.m_nRideSerial || !IsSolid(chara)) continue;
    if (Overlaps(chara, strip)) return 1;
  }
  return 0;
}

int cStageScene::IsOnAnySolidChara(const cCharaBase& obj) {
  const DRECT strip{obj.m_dX, obj.m_dBottom, obj.m_dRight, obj.m_dBottom + 5};
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial) continue;
    if (Overlaps(chara, strip)) return 1;
  }
  return 0;
}

// Tells whether solid characters cover all four corners. Each corner may be covered at the
// object's present place or in the given box, and by a different character each time; the first
// uncovered corner gives 0.
int cStageScene::IsEmbeddedInSolids(const cCharaBase& obj, const DRECT& box) {
  if (PassesBlocks(obj)) return 0;
  // The bottom corners are taken one pixel higher, so a contact along the bottom edge alone does
  // not cover them.
  const double own[4][2] = {{obj.m_dX, obj.m_dY},
                            {obj.m_dRight, obj.m_dY},
                            {obj.m_dX, obj.m_dBottom - 1},
                            {obj.m_dRight, obj.m_dBottom - 1}};
  const double given[4][2] = {
      {box.left, box.top}, {box.right, box.top}, {box.left, box.bottom - 1}, {box.right, box.bottom - 1}};
  cListWalk walk(*this);
  for (int i = 0; i < 4; ++i) {
    bool bCovered = false;
    for (cChara& chara : g_Charas) {
      if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial) continue;
      if (chara.OverlapsRect(own[i][0], own[i][1], own[i][0], own[i][1]) ||
          chara.OverlapsRect(given[i][0], given[i][1], given[i][0], given[i][1])) {
        bCovered = true;
        break;
      }
    }
    if (!bCovered) return 0;
  }
  return 1;
}

// Riding.

int cStageScene::RideSolidChara(cCharaBase& obj) {
  // Carries a rider by the distance its carrier has moved since m_RideBox was stored. The carrier
  // is looked up by serial, so if it has gone nothing is added. The triggers fire on each call
  // that finds it.
  if (obj.m_bNoGravity) return 0;
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (chara.m_bErased || chara.m_nSerial != obj.m_nRideSerial) continue;
    // The sideways movement is added to the rider's own speed, but the vertical one replaces it,
    // which keeps the rider level with the carrier. A stored left of 100 and a present one of 102
    // add 2.
    obj.m_dVX += chara.m_dX - obj.m_RideBox.left;
    obj.m_dVY = chara.m_dY - obj.m_RideBox.top;
    if (obj.m_nFaction == 0) FireTrigger(chara, TRIGGER_RIDDEN_BY_PLAYER);
    FireTrigger(chara, TRIGGER_RIDDEN);
    break;
  }
  return 0;
}

// Collision.

void cStageScene::ResolveOtherAxis(cCharaBase& obj, int bVertical) {
  // The fallback of CollideFlying when a push is withheld: the same contacts are tried on the
  // other axis. The box is taken once at entry, so a move made here does not affect the search.
  const DRECT box = BoxOf(obj);
  PUSH first, second;  // vertical: down, up; horizontal: right, left
  cListWalk walk(*this);
  {
    for (cChara& chara : g_Charas) {
      if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial) continue;
      double w = 0, h = 0;
      OverlapExtents(box, BoxOf(chara), w, h);
      if (w == 0) continue;
      if (bVertical) {
        // The line is one pixel shorter at each end, so a character touching only the side is not
        // taken for a ceiling.
        if (Overlaps(chara, DRECT{box.left + 1, box.top, box.right - 1, box.top})) {
          obj.m_bHitTop = 1;
          Offer(first, chara.m_dBottom + 1, chara, chara.m_dVY, true);
        }
        if (Overlaps(chara, DRECT{box.left, box.bottom, box.right, box.bottom})) {
          obj.m_bHitBottom = 1;
          // The bottom edge is y + height - 1, so the object ends just above the character: top
          // 200 and height 32 give y 168 and a bottom of 199.
          Offer(second, chara.m_dY - obj.m_nHitH, chara, chara.m_dVY, false);
        }
      } else {
        if (Overlaps(chara, DRECT{box.left, box.top + 1, box.left, box.bottom - 1})) {
          obj.m_bHitLeft = 1;
          Offer(first, chara.m_dRight + 1, chara, chara.m_dVX, true);
        }
        if (Overlaps(chara, DRECT{box.right, box.top, box.right, box.bottom})) {
          obj.m_bHitRight = 1;
          Offer(second, chara.m_dX - obj.m_nHitW, chara, chara.m_dVX, false);
        }
      }
    }
  }
  // The pushes are applied in this order, so with both set the second one decides the final
  // position.
  for (const PUSH* pPush : {&first, &second}) {
    if (!pPush->bSet) continue;
    if (bVertical) {
      obj.m_dY = pPush->dPos;
      obj.FitY();
    } else {
      obj.m_dX = pPush->dPos;
      // A sideways push by the carrier itself does not mark the ride as left; one by another
      // character does.
      if (!(obj.m_bOnChara && pPush->pBy->m_nSerial == obj.m_nRideSerial)) obj.m_bLeftRide = 1;
      obj.FitX();
    }
  }
}

namespace {

// The flying form: push-outs on the nearest side of each contact; a push toward a receding
// pusher is withheld and the other axis resolved instead.
int CollideFlying(cStageScene& scene, cCharaBase& obj) {
  const DRECT box = BoxOf(obj);
  PUSH right, left, down, up;
  bool bContact = false;
  {
    for (cChara& chara : g_Charas) {
      if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial) continue;
      double w = 0, h = 0;
      OverlapExtents(box, BoxOf(chara), w, h);
      if (w == 0 && h == 0) continue;
      // The shorter overlap tells the side of the contact: 20 wide and 4 high means above or
      // below, so the push is vertical. Equal extents count as sideways.
      if (w > h) {
        if (Overlaps(chara, DRECT{box.left + 1, box.top, box.right - 1, box.top})) {
          obj.m_bHitTop = 1;
          bContact = true;
          Offer(down, chara.m_dBottom + 1, chara, chara.m_dVY, true);
        }
        if (Overlaps(chara, DRECT{box.left + 1, box.bottom, box.right - 1, box.bottom})) {
          obj.m_bHitBottom = 1;
          bContact = true;
          Offer(up, chara.m_dY - obj.m_nHitH, chara, chara.m_dVY, false);
        }
      } else {
        if (Overlaps(chara, DRECT{box.left, box.top + 1, box.left, box.bottom - 1})) {
          obj.m_bHitLeft = 1;
          bContact = true;
          Offer(right, chara.m_dRight + 1, chara, chara.m_dVX, true);
        }
        if (Overlaps(chara, DRECT{box.right, box.top + 1, box.right, box.bottom - 1})) {
          obj.m_bHitRight = 1;
          bContact = true;
          Offer(left, chara.m_dX - obj.m_nHitW, chara, chara.m_dVX, false);
        }
      }
    }
  }
  if (bContact) scene.FireTrigger(obj, TRIGGER_TOUCH_SOLID);
  // Block mode 2 only reports the contact. The hit flags and the trigger are already set, but the
  // object is not moved.
  if (obj.m_nBlockMode == 2) return right.bSet || left.bSet || down.bSet || up.bSet ? 2 : 0;

  if (right.bSet) {
    obj.m_dAddX = 0;
    // The pusher on the left is moving away and the object is not moving toward it, so the contact
    // is dropped and resolved vertically. The three cases below mirror this for the other
    // directions.
    if (right.dSpeed < 0 && obj.m_dVX >= 0) {
      obj.m_bHitLeft = 0;
      scene.ResolveOtherAxis(obj, 1);
    } else {
      obj.m_dX = right.dPos;
      obj.m_bLeftRide = 1;
      obj.FitX();
    }
  }
  if (left.bSet) {
    obj.m_dAddX = 0;
    if (left.dSpeed > 0 && obj.m_dVX <= 0) {
      obj.m_bHitRight = 0;
      scene.ResolveOtherAxis(obj, 1);
    } else {
      obj.m_dX = left.dPos;
      obj.m_bLeftRide = 1;
      obj.FitX();
    }
  }
  if (down.bSet) {
    obj.m_dAddY = 0;
    if (down.dSpeed < 0 && obj.m_dVY >= 0) {
      obj.m_bHitTop = 0;
      scene.ResolveOtherAxis(obj, 0);
    } else {
      obj.m_dY = down.dPos;
      obj.FitY();
    }
  }
  if (up.bSet) {
    obj.m_dAddY = 0;
    if (up.dSpeed > 0 && obj.m_dVY <= 0) {
      obj.m_bHitBottom = 0;
      scene.ResolveOtherAxis(obj, 0);
      return 0;
    }
    obj.m_dY = up.dPos;
    obj.FitY();
  }
  return 0;
}

// Drops a squeezed object below the first solid character over its upper half; the top contact
// is set when bTopContact and that character moves down.
void DropBelowHead(cStageScene& scene, cCharaBase& obj, const DRECT& upper, bool bTopContact) {
  // Only the first match in list order counts, and without a match the object is unchanged. It
  // takes the character's vertical speed and the same jump flags as after a head bump, so it
  // leaves the squeeze moving down or along with that character.
  cStageScene::cListWalk walk(scene);
  for (cChara& chara : g_Charas) {
    if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial) continue;
    double w = 0, h = 0;
    OverlapExtents(upper, BoxOf(chara), w, h);
    if (h == 0) continue;
    obj.m_dAddY = 0;
    obj.m_bJumpStarted = obj.m_bJumping = obj.m_bJumpLock = 1;
    obj.m_dVY = chara.m_dVY;
    obj.m_dY = chara.m_dBottom + 1;
    obj.FitY();
    if (bTopContact && chara.m_dVY > 0) obj.m_bHitTop = 1;
    return;
  }
}

}  // namespace

// Runs in stages: collect the pushes of all solid characters, apply the vertical result, then the
// sideways one, fire triggers, test for crushing, work back out of blocks and keep up the ride.
// Returns 2 when the object is held between opposite contacts or embedded, else 0. Objects without
// gravity take the flying form instead.
int cStageScene::CollideSolidCharas(cCharaBase& obj) {
  if (PassesBlocks(obj)) return 0;
  // The pushers found are used after the search: no node leaves the list before the end.
  cListWalk walk(*this);
  if (obj.m_bNoGravity) return CollideFlying(*this, obj);

  const double dN = g_StageData.m_dSubSteps;
  // A fall speed of 2 pixels per frame, divided among the sub-steps: 0.5 with 4 of them.
  const double dFall = 2 / dN;
  const int h = obj.m_nHitH;
  const double dEntryX = obj.m_dX;
  const DRECT box = BoxOf(obj);
  // Integer divisions split the box: with height 48, upper reaches 24 pixels below the top and
  // feet starts 16 above the bottom. The feet are also a pixel narrower on each side, so brushing
  // a wall is no landing.
  const DRECT upper{box.left, box.top, box.right, box.top + h / 2};
  const DRECT feet{box.left + 1, box.bottom - h / 3, box.right - 1, box.bottom};
  const DRECT saved = SavedBoxOf(obj);
  // Only the x range of this box is used, through OverlapsX; it asks whether the object was over
  // or under the character before the move.
  const DRECT sweep{saved.left, box.top, saved.right, box.bottom};
  PUSH right, left, down, up;
  bool bAny = false;

  // The landing candidate: the highest top among the characters under the object.
  auto offerLanding = [&](cChara& chara) {
    // A carrier moving up counts as a bottom contact. Together with a top contact that leads to
    // the crush result below.
    if (chara.m_dVY < 0) obj.m_bHitBottom = 1;
    const bool bWas = up.bSet;
    Offer(up, chara.m_dY - h, chara, chara.m_dVY, false);
    // The ride data follows the winning candidate only: the first one offered, or a later one
    // whose top is higher.
    if (!bWas || up.pBy == &chara) {
      obj.m_nRideSerial = chara.m_nSerial;
      obj.m_RideBox = BoxOf(chara);
    }
  };
  auto testRight = [&](cChara& chara, const DRECT& line) {
    if (!Overlaps(chara, line)) return false;
    obj.m_bHitRight = 1;
    // Leaves half a pixel more than the flying form: character left 200 and width 32 give x 167.5
    // and a right edge of 198.5.
    Offer(left, chara.m_dX - obj.m_nHitW - 0.5, chara, chara.m_dVX, false);
    return true;
  };
  auto testLeft = [&](cChara& chara, const DRECT& line) {
    if (!Overlaps(chara, line)) return false;
    obj.m_bHitLeft = 1;
    Offer(right, chara.m_dRight + 1.5, chara, chara.m_dVX, true);
    return true;
  };

  {
    for (cChara& chara : g_Charas) {
      if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial) continue;
      const DRECT cbox = BoxOf(chara);
      if (!IsRectOverlap(box, cbox)) continue;
      bAny = true;
      const DRECT csaved = SavedBoxOf(chara);
      if (Overlaps(chara, upper)) {
        double w = 0, hu = 0;
        OverlapExtents(upper, cbox, w, hu);
        // A fast fall can sink the object so deep that its upper half overlaps. If it was above
        // the character before and in line with it, this is still a landing and not a head bump.
        if (obj.m_dVY > dFall && OverlapsX(sweep, csaved) && saved.top < csaved.top) {
          offerLanding(chara);
          continue;
        }
        // A head bump needs an overlap clearly wider than high with the object reaching lower, or
        // a start from below without contact. The margin of 0.4 / N keeps nearly square corner
        // contacts out of the first case.
        if ((w - hu > 0.4 / dN && box.bottom > cbox.bottom) ||
            (OverlapsX(sweep, csaved) && saved.top > csaved.top && !IsRectOverlap(saved, cbox))) {
          if (chara.m_dVY > 0) obj.m_bHitTop = 1;
          Offer(down, chara.m_dBottom + 1, chara, chara.m_dVY, true);
          // A rider lifted against a second character also gets the bottom contact, so the crush
          // test sees both sides.
          if (obj.m_bOnChara && obj.m_dVY < 0) obj.m_bHitBottom = 1;
          continue;
        }
        const DRECT rightLine{box.right, box.top, box.right, upper.bottom};
        const DRECT leftLine{box.left, box.top, box.left, upper.bottom};
        // The side the object moves toward is tried first and the other only if that fails, so a
        // character at the upper half pushes one way only.
        if (obj.m_dVX >= 0) {
          if (!testRight(chara, rightLine)) testLeft(chara, leftLine);
        } else {
          if (!testLeft(chara, leftLine)) testRight(chara, rightLine);
        }
        continue;
      }
      double w = 0, hw = 0;
      OverlapExtents(box, cbox, w, hw);
      // Only the lower half touches here. A narrow, tall overlap is a wall, otherwise the feet
      // decide whether it is a landing.
      if (w < hw) {
        testRight(chara, DRECT{box.right, box.top, box.right, box.bottom});
        testLeft(chara, DRECT{box.left, box.top, box.left, box.bottom});
      } else if (Overlaps(chara, feet)) {
        offerLanding(chara);
      }
    }
  }

  bool bLanded = false;
  bool bSkipSideways = false;
  if (down.bSet && !up.bSet) {
    bool bBlocked = false;
    // Following a pusher that moves up could put the object into something else, so the new place
    // is tested against blocks and the other characters first. If it is taken, the vertical push
    // is skipped.
    if (down.dSpeed < 0) {
      const DRECT copy = MovedY(box, down.dPos);
      bBlocked = BoxTouchesSolidBlock(*this, copy, obj.m_nTeam);
      if (!bBlocked) {
        for (cChara& chara : g_Charas) {
          if (!IsSolid(chara) || chara.m_nSerial == obj.m_nSerial || &chara == down.pBy) continue;
          if (Overlaps(chara, copy)) {
            bBlocked = true;
            break;
          }
        }
      }
    }
    if (!bBlocked) {
      obj.m_dY = down.dPos;
      obj.m_bJumpStarted = obj.m_bJumping = obj.m_bJumpLock = 1;
      obj.m_dAddY = 0;
      obj.m_dVY = down.dSpeed;
      obj.FitY();
      TestBlocksYAfterPush(obj);
    }
  } else if (right.bSet && left.bSet && !down.bSet && !up.bSet) {
    // Pushed from both sides with nothing above or below: the object falls out underneath. The
    // side flags are cleared, or the crush test would count them as a squeeze.
    DropBelowHead(*this, obj, upper, false);
    obj.m_bHitLeft = obj.m_bHitRight = 0;
    bSkipSideways = true;
  } else if (up.bSet && !(right.bSet && left.bSet)) {
    // A carrier moving down would press the object into a block, so the object gets off and the
    // ground can hold it.
    if (up.dSpeed > 0 && BoxTouchesSolidBlock(*this, MovedY(box, up.dPos), obj.m_nTeam)) {
      obj.m_bOnChara = 0;
    } else {
      obj.m_dAddY = 0;
      // Fired here only when the ride begins; later sub-steps of the ride fire the same triggers
      // in RideSolidChara.
      if (!obj.m_bOnChara) {
        obj.m_bOnChara = 1;
        if (obj.m_nFaction == 0) FireTrigger(*up.pBy, TRIGGER_RIDDEN_BY_PLAYER);
        FireTrigger(*up.pBy, TRIGGER_RIDDEN);
      }
      obj.m_dY = up.dPos;
      obj.FitY();
      obj.m_dVY = 0;
      obj.m_nAirSteps = 0;
      obj.m_bJumpStarted = obj.m_bJumping = obj.m_bFalling = obj.m_bKnock = 0;
      if (obj.m_nFaction == 1) obj.m_bJumpLock = 0;
      if (obj.m_nFaction == 0) {
        if (cPlayer* pPlayer = Player0()) pPlayer->m_bNoJump = 0;
      }
      bLanded = true;
    }
  }

  if (!bSkipSideways) {
    for (const PUSH* pPush : {&right, &left}) {
      if (!pPush->bSet) continue;
      obj.m_dX = pPush->dPos;
      obj.m_dAddX = 0;
      if (!(obj.m_bOnChara && pPush->pBy->m_nSerial == obj.m_nRideSerial)) obj.m_bLeftRide = 1;
      obj.FitX();
    }
    // Only a squeeze that also had a head bump arrives here, as the one without it skips this
    // part. The two pushes contradict each other, so x returns to its value at entry.
    if (right.bSet && left.bSet && !up.bSet) {
      obj.m_dX = dEntryX;
      obj.FitX();
      DropBelowHead(*this, obj, upper, true);
    }
  }

  if (bAny || obj.m_bOnChara) {
    FireTrigger(obj, TRIGGER_TOUCH_SOLID);
    if (obj.m_bOnChara) FireTrigger(obj, TRIGGER_ON_SOLID);
  }

  if ((obj.m_bHitLeft && obj.m_bHitRight) || (obj.m_bHitTop && obj.m_bHitBottom)) return 2;
  // Compares the place after the pushes with the box before them, so an object that a push has
  // freed at one corner is not crushed.
  if (IsEmbeddedInSolids(obj, box)) return 2;

  const bool bLeft = obj.m_bHitLeft, bRight = obj.m_bHitRight;
  const bool bTop = obj.m_bHitTop, bBottom = obj.m_bHitBottom;
  // The push may have moved the object into a block. Each loop goes back toward the pusher by 0.1
  // pixels, at most 15 times or 1.5 pixels, and stops once no solid block is touched.
  for (int i = 0; bLeft && i < 15 && obj.TouchesSolidBlock2(); ++i) {
    obj.m_dX -= 0.1;
    obj.FitX();
  }
  for (int i = 0; bRight && i < 15 && obj.TouchesSolidBlock2(); ++i) {
    obj.m_dX += 0.1;
    obj.FitX();
  }
  for (int i = 0; bTop && i < 15 && obj.TouchesSolidBlock2(); ++i) {
    obj.m_dY -= 0.1;
    obj.FitY();
  }
  for (int i = 0; bBottom && i < 15 && obj.TouchesSolidBlock2(); ++i) {
    obj.m_dY += 0.1;
    obj.FitY();
  }

  if (obj.m_bOnChara && !bLanded) {
    // No new landing in this sub-step: the ride goes on while some solid character is within the
    // strip under the feet and no upward knock is active.
    if (obj.m_dKnockY >= 0 && (IsOnRiddenChara(obj) || IsOnAnySolidChara(obj))) {
      for (cChara& chara : g_Charas) {
        if (chara.m_bErased || chara.m_nSerial != obj.m_nRideSerial) continue;
        obj.m_nAirSteps = 0;
        obj.m_bKnock = 0;
        // Has to be refreshed each time, or RideSolidChara would add the distance already
        // travelled once more.
        obj.m_RideBox = BoxOf(chara);
        break;
      }
    } else {
      obj.LeaveRide(1);
    }
  }
  return 0;
}
