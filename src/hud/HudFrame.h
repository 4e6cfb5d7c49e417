#pragma once
// What one frame of the head-up display reads from the engine: the two cameras titles are
// projected through, the game clock and the screen width the floating words scale with.
#include <cstdint>

namespace horde::engine {
class Camera;
}

namespace horde::hud {

struct HudFrame {
    const engine::Camera* battleCamera = nullptr;  // "BattleCamera": where the battle objects are
    const engine::Camera* uiCamera = nullptr;      // "UICamera": the space the meshes draw in
    float time = 0;       // game clock, seconds (scaled)
    float deltaTime = 0;  // scaled frame time
    int32_t screenWidth = 1080;
};

}  // namespace horde::hud
