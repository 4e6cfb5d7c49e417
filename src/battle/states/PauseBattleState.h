#pragma once
// A level-up choice, a chest or a revival offer: the battle is frozen.
#include "battle/states/BattleStateBase.h"

namespace horde::battle {

class PauseBattleState final : public BattleStateBase {
public:
    explicit PauseBattleState(BattleStateMachine& machine) : BattleStateBase(machine, StateType::Pause) {}
};

}  // namespace horde::battle
