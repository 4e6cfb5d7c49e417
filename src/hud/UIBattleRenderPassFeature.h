#pragma once
// The render pass that draws the head-up display's two batched meshes after opaque geometry, on
// the cameras its feature targets: the hit-point bars, then the floating words over them.
#include "engine/render/RenderPass.h"
#include "hud/KZRenderFeature.h"

namespace horde::hud {

class HUDRenderMesh;

class UIBattleHudPass final : public engine::ScriptableRenderPass {
public:
    // Handed over by the contexts; borrowed, and forgotten by ClearMesh or when a context goes.
    static inline HUDRenderMesh* HpMesh = nullptr;
    static inline HUDRenderMesh* JumpWorldMesh = nullptr;
    static void ClearMesh() {
        HpMesh = nullptr;
        JumpWorldMesh = nullptr;
    }

    const char* m_ProfilerTag = "BattleUI";

    void Execute(engine::ScriptableRenderContext& context, const engine::RenderingData& renderingData) override;
};

class UIBattleRenderPassFeature final : public RenderFeature::KZRenderFeature<UIBattleRenderPassFeature> {
public:
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, const engine::RenderingData& renderingData) override;
    UIBattleHudPass* pass() { return &m_ScriptablePass; }

private:
    UIBattleHudPass m_ScriptablePass;
};

}  // namespace horde::hud
