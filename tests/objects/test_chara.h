// A character for object tests: records its Update calls and can run a check inside them.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "objects/chara_base.h"

namespace objtest {

class TestChara : public cCharaBase {
 public:
  int Update(int bDying) override {
    m_UpdateCalls.push_back(bDying);
    if (m_OnUpdate) m_OnUpdate(*this, bDying);
    return 0;
  }
  cItem* GetCarriedItem() override { return m_pCarried; }

  std::vector<int> m_UpdateCalls;  // the bDying argument of each call
  std::function<void(TestChara&, int)> m_OnUpdate;
  cItem* m_pCarried = nullptr;  // handed to the stage's item service, never read here
};

// A flow definition of a trigger with commands of the given kinds (time 1/10 s each). Each
// command carries a movement and a launch block of their defaults, so the dispatch runs whatever
// handler a kind's slot holds.
inline cFlowData MakeFlow(int nTrigger, const std::vector<int>& kinds, int nAlongside = 0) {
  cFlowData flow;
  flow.m_nTrigger = static_cast<signed char>(nTrigger);
  for (int kind : kinds) {
    cCommandData& command = flow.m_Commands.emplace_back();
    command.m_nKind = static_cast<signed char>(kind);
    command.m_nTime = 1;
    command.m_bAlongside = static_cast<signed char>(nAlongside);
    command.m_pMove = std::make_shared<cEdMove>();
    command.m_pShot = std::make_shared<cEdShot>();
  }
  return flow;
}

}  // namespace objtest
