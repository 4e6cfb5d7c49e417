#pragma once
// The battle has ended. A victory lets the hero collect what is left for a short wait before
// the scripts hear gameOver(true); a defeat tells them gameOver(false) at once.
#include "battle/states/BattleStateBase.h"

namespace horde::battle {

class OverBattleState final : public BattleStateBase {
public:
    explicit OverBattleState(BattleStateMachine& machine) : BattleStateBase(machine, StateType::Over) {}
    static constexpr float kWaitSeconds = 3.0f;

    void OnEnter() override;
    void OnUpdate(float deltaTime) override;

    bool isWaitPickItem = false;
    float waitPickItem = 0;
};

}  // namespace horde::battle
