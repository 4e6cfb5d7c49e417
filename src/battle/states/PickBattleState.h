#pragma once
// After a boss wave: the level clock and the crowd stand still for a short wait while the hero
// picks up the drops; then the transition is checked again.
#include "battle/states/BattleStateBase.h"

namespace horde::battle {

class PickBattleState final : public BattleStateBase {
public:
    explicit PickBattleState(BattleStateMachine& machine) : BattleStateBase(machine, StateType::Pick) {}
    static constexpr float kWaitSeconds = 2.0f;

    void OnEnter() override;
    void OnUpdate(float deltaTime) override;

    bool isWaitPickItem = false;
    float waitPickItem = 0;
};

}  // namespace horde::battle
