#pragma once
// Hit-point bars: one per battle object, keyed by the object's id. A bar is a background quad and
// a fill quad whose width follows the hit-point rate; it shows for 1.5 s after each show and is
// kept (hidden) until the context is released.
#include <cstdint>
#include <memory>
#include <vector>

#include "hud/BaseContext.h"
#include "hud/HUDHpType.h"

namespace horde::hud {

class HpContext final : public BaseContext {
public:
    static constexpr float kShowSeconds = 1.5f;

    // A hidden bar following target at offsetY. False when the id already has a bar (the first one
    // stays) or the context is not initialised.
    bool CreateHpTitle(HUDHpType hpType, int32_t entityId, float offsetY, engine::Transform* target);
    void ShowHpTitle(int32_t titleId, bool show);
    // The rate is clamped into 0 ... 1 (NaN reads as 0).
    void SetHpRate(int32_t titleId, float rate);
    // Count down, cycle, and hand the mesh to the render pass while it changes.
    void UpdateMesh(const HudFrame& frame);
    void Release() override;

private:
    void Hide(HUDTitle& title);

    std::vector<std::unique_ptr<HUDTitle>> m_titleStore;
};

}  // namespace horde::hud
