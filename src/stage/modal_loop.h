// The nested sub-loop of a modal request: cStageScene::RunModalLoop hands the scene, its m_Modal
// filled, to the installed runner, which returns when the request has ended.
#pragma once
#include <functional>

class cStageScene;

using ModalRunner = std::function<void(cStageScene& scene)>;

// Installs a runner; an empty one puts back the default, which returns at once. The previous
// runner.
ModalRunner SetModalRunner(ModalRunner fnRun);
