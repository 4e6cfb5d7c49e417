#pragma once
// The small start-up module: caps concurrent web requests at 3 and builds the pools' roots.
#include "shell/GameModule.h"

namespace horde {

class InitGameModule final : public GameBaseModule {
public:
    void Initialize() override;
    void InitDataCenter();
    void InitSoundSetting() {}
};

}  // namespace horde
