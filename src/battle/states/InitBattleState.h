#pragma once
// Start-up: the battle waits for its hero here and does nothing else.
#include "battle/states/BattleStateBase.h"

namespace horde::battle {

class InitBattleState final : public BattleStateBase {
public:
    explicit InitBattleState(BattleStateMachine& machine) : BattleStateBase(machine, StateType::Init) {}
};

}  // namespace horde::battle
