#pragma once
// The running battle: crowd, input, save timer, units, skills, level, camera size, sound timers.
#include "battle/states/BattleStateBase.h"

namespace horde::battle {

class DoingBattleState final : public BattleStateBase {
public:
    explicit DoingBattleState(BattleStateMachine& machine) : BattleStateBase(machine, StateType::Doing) {}
    void OnUpdate(float deltaTime) override;
};

}  // namespace horde::battle
