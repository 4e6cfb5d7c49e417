#pragma once
// The death fragments that burst from dying monsters.
// Created at battle start and dropped at its end; ticked once a frame.
namespace horde::battle {

class BattleManager;

class FragmentManager {
public:
    explicit FragmentManager(BattleManager& battle) : battle_(battle) {}

    void Init() {}
    void UnInit() {}
    void Tick(float deltaTime) { (void)deltaTime; }

    BattleManager& Battle() const { return battle_; }

private:
    BattleManager& battle_;
};

}  // namespace horde::battle
