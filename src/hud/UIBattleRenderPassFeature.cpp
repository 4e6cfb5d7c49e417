/*
 * Records the HUD's two borrowed meshes into one pooled command buffer and hands it to the render
 * context. Create fixes the point in the frame, AddRenderPasses queues the pass for cameras that
 * pass the target check, and Execute draws whatever the static mesh pointers hold when it runs.
 */
#include "hud/UIBattleRenderPassFeature.h"

#include "engine/render/CommandBuffer.h"
#include "hud/HUDRenderMesh.h"

namespace horde::hud {

namespace {
void Draw(engine::CommandBuffer& buffer, const HUDRenderMesh* mesh) {
    if (mesh != nullptr && mesh->RealMesh && mesh->RealMaterial) {
        buffer.DrawMesh(mesh->RealMesh.get(), engine::Matrix4x4::Identity(), mesh->RealMaterial.get());
    }
}
}  // namespace

void UIBattleHudPass::Execute(engine::ScriptableRenderContext& context, const engine::RenderingData&) {
    // With neither mesh set, no buffer is taken from the pool; a single null mesh is skipped
    // inside Draw.
    if (HpMesh == nullptr && JumpWorldMesh == nullptr) return;
    auto buffer = engine::CommandBufferPool::Get(m_ProfilerTag);
    Draw(*buffer, HpMesh);
    Draw(*buffer, JumpWorldMesh);  // after the bars, so the words draw over them
    context.ExecuteCommandBuffer(*buffer);
    engine::CommandBufferPool::Release(std::move(buffer));
}

void UIBattleRenderPassFeature::Create() {
    KZRenderFeature::Create();
    m_ScriptablePass.renderPassEvent = engine::RenderPassEvent::AfterRenderingOpaques;
}

void UIBattleRenderPassFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                                const engine::RenderingData& renderingData) {
    if (CheckTargetCamera(renderingData)) renderer.EnqueuePass(&m_ScriptablePass);
}

}  // namespace horde::hud
