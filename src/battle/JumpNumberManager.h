#pragma once
// The floating damage numbers of the battle, shown through the head-up display.
// Created at battle start and dropped at its end; ticked once a frame.
namespace horde::battle {

class BattleManager;

class JumpNumberManager {
public:
    explicit JumpNumberManager(BattleManager& battle) : battle_(battle) {}

    void Init() {}
    void UnInit() {}
    void Tick(float deltaTime) { (void)deltaTime; }

    BattleManager& Battle() const { return battle_; }

private:
    BattleManager& battle_;
};

}  // namespace horde::battle
