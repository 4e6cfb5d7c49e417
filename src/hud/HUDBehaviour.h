#pragma once
// HUDBehaviour: the display component on the scene object named "HUD", beside its AtlasManager and
// HUDAnimation. It owns the atlas context and the two content contexts, updates both every frame
// while the battle camera exists, and is the entry point battle code calls.
//
// A HUD whose Init failed (a missing sibling component, a repeated floating-word kind or
// animation name) stays uninitialised: every entry point then does nothing and logs, and the
// battle goes on without it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "hud/AtlasContext.h"
#include "hud/HUDHpType.h"
#include "hud/HpContext.h"
#include "hud/JumpWorldContext.h"

namespace horde::engine {
class Camera;
}

namespace horde::hud {

class HUDBehaviour final : public engine::Cloneable<HUDBehaviour> {
public:
    HUDBehaviour() = default;
    HUDBehaviour(const HUDBehaviour& other);  // settings only; a copy starts uninitialised
    ~HUDBehaviour() override;

    // Set in the scene, not used.
    bool isDebug = false;
    engine::Handle<engine::Transform> target;

    // False (logged) when the display cannot start; a second Init releases the first.
    bool Init();
    void Release();
    bool IsInit() const { return m_IsInit; }

    void Update() override;
    // The frame's work with the cameras and clock given; Update calls it with the scene's.
    void UpdateFrame(const HudFrame& frame);

    HpContext* HPContext() { return m_hpContext.get(); }
    JumpWorldContext* JPContext() { return m_jpContext.get(); }
    const TitleMap<HUDTitle>* GetHpTitles() const;
    const AtlasContext* atlasContext() const { return m_atlasContext.get(); }

    // The entity id, or nothing when the id already has a bar or the display is not running.
    std::optional<int32_t> CreateHpTitle(HUDHpType hpType, int32_t entityId, float offsetY, engine::Transform* target);
    void ShowHpTitle(int32_t titleId, bool show);
    void SetHpRate(int32_t titleId, float rate);
    void ShowJumpWorld(JumpWorldType type, engine::Transform* target, int32_t number, float offsetY);
    void ShowJumpWorld(JumpWorldType type, engine::Transform* target, std::string_view number, float offsetY);
    void DebugTest() {}
    void ExecuteMesh() {}

    // The cameras of the objects named "BattleCamera" and "UICamera" in the current world, looked up
    // when not cached (a destroyed camera is looked up again); null (and an error logged) when missing.
    static engine::Camera* GetHUDMainCamera();
    static engine::Camera* GetHUDUICamera();
    static void ClearCameraCaches();

    const char* TypeName() const override { return "HUDBehaviour"; }

private:
    bool Running(const char* operation) const;
    float Now() const;

    std::unique_ptr<HpContext> m_hpContext;
    std::unique_ptr<JumpWorldContext> m_jpContext;
    std::unique_ptr<AtlasContext> m_atlasContext;
    bool m_IsInit = false;
};

}  // namespace horde::hud
