#include "stage/modal_loop.h"

#include <utility>

#include "stage/stage_scene.h"

namespace {

ModalRunner& InstalledRunner() {
  static ModalRunner s_fnRun;
  return s_fnRun;
}

}  // namespace

ModalRunner SetModalRunner(ModalRunner fnRun) { return std::exchange(InstalledRunner(), std::move(fnRun)); }

void cStageScene::RunModalLoop() {
  if (const ModalRunner& fnRun = InstalledRunner()) fnRun(*this);
}
