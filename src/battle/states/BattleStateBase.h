/*
 * Gives a concrete state empty default hooks, so it overrides just the ones it needs, and lets it
 * reach the owning machine and, through that machine, the battle.
 */
#pragma once
// One state of the battle: entered, updated every frame while current, exited.
#include "battle/states/BattleStateMachine.h"

namespace horde::battle {

class BattleStateBase {
public:
    using StateType = BattleStateMachine::StateType;

    BattleStateBase(BattleStateMachine& machine, StateType type) : machine_(machine), type_(type) {}
    virtual ~BattleStateBase() = default;
    BattleStateBase(const BattleStateBase&) = delete;
    BattleStateBase& operator=(const BattleStateBase&) = delete;

    virtual void OnEnter() {}
    virtual void OnExit() {}
    virtual void OnUpdate(float deltaTime) { (void)deltaTime; }

    StateType Type() const { return type_; }
    BattleStateMachine& Machine() const { return machine_; }
    BattleManager& Battle() const { return machine_.Battle(); }

private:
    // A reference, not ownership: the machine must outlive the state, which holds because the
    // machine owns its state objects.
    BattleStateMachine& machine_;
    StateType type_;
};

}  // namespace horde::battle
