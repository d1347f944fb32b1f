#include "flow/show_commands.h"

#include "data/command.h"
#include "objects/chara_base.h"
#include "sound/sound_requests.h"

int CmdPlaySE(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara) return 0;
  if (command.m_bSoundOnScreen != 0 && !pChara->m_bOnScreen) return 0;
  const int nSound = command.m_Params.empty() ? 0 : command.m_Params.front();
  RequestUserSE(static_cast<short>(nSound));
  return 0;
}
