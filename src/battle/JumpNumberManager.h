#pragma once
// The floating damage numbers of the battle, shown through the head-up display.
// Created at battle start and dropped at its end; ticked once a frame.
#include <cstdint>

namespace horde::engine {
class Transform;
}

namespace horde::battle {

class BattleManager;

class JumpNumberManager {
public:
    explicit JumpNumberManager(BattleManager& battle) : battle_(battle) {}

    void Init() {}
    void UnInit() {}
    void Tick(float deltaTime) { (void)deltaTime; }
    // Shows a change of hit points at `go` (negative: damage). The numbers come with the HUD.
    void CreateInstance(engine::Transform* go, int64_t changeHp) {
        (void)go;
        (void)changeHp;
    }

    BattleManager& Battle() const { return battle_; }

private:
    BattleManager& battle_;
};

}  // namespace horde::battle
