/*
 * Takes one camera at a time through queueing, sorting, setup, drawing and cleanup, and picks the
 * cameras of a world that take part. The pass list and the sprite scratch vector are members
 * reused from camera to camera, so a nested Render call on the same pipeline would overwrite the
 * lists still being walked. Features decide per camera what to queue, from the RenderingData built
 * here.
 */
#include "engine/render/RenderPipeline.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace horde::engine {

void RenderPipeline::Render(std::span<Camera* const> cameras, FrameSink* sink) {
    for (Camera* camera : cameras) {
        if (camera != nullptr) RenderCamera(*camera, sink);
    }
}

uint32_t RenderPipeline::CullingMask(std::string_view cameraName) const {
    auto it = masks_.find(cameraName);
    return it != masks_.end() ? it->second : ~uint32_t{0};
}

void RenderPipeline::RenderCamera(Camera& camera, FrameSink* sink) {
    const GameObject* owner = camera.gameObject();
    RenderingData data{.cameraData = {.camera = &camera, .cameraName = owner ? std::string_view(owner->GetName()) : ""}};

    // The renderer still holds the previous camera's passes; without this they would run again for
    // this one.
    renderer_.Clear();
    for (auto& feature : features_) {
        if (feature->isActive) feature->AddRenderPasses(renderer_, data);
    }
    renderer_.SortPasses();
    for (ScriptableRenderPass* pass : renderer_.passes()) {
        pass->Configure();
        pass->OnCameraSetup(data);
    }

    if (sink) sink->BeginCamera(camera);
    ScriptableRenderContext context(sink);
    const auto& passes = renderer_.passes();
    size_t next = 0;
    // The split is strict: a pass at 250 runs before the sprites, one at exactly 300 (the default
    // event) after them. The index carries over, so the second loop starts where this one stopped.
    for (; next < passes.size() && passes[next]->renderPassEvent < RenderPassEvent::AfterRenderingOpaques; ++next) {
        passes[next]->Execute(context, data);
    }
    if (sink && (sprites_ || !extraSprites_.empty())) {
        spriteScratch_.clear();
        if (sprites_) sprites_->CollectSprites(camera, spriteScratch_);
        for (SpriteSource* source : extraSprites_) source->CollectSprites(camera, spriteScratch_);
        const uint32_t mask = CullingMask(data.cameraData.cameraName);
        // The range test has to come before the shift, since shifting a 32-bit value by a negative
        // count or by 32 or more is undefined. With mask 5 (bits 0 and 2), layers 0 and 2 stay and
        // layer 1 goes.
        std::erase_if(spriteScratch_, [mask](const SpriteDraw& d) {
            return d.layer < 0 || d.layer >= 32 || (mask & (uint32_t{1} << d.layer)) == 0;
        });
        std::stable_sort(spriteScratch_.begin(), spriteScratch_.end(),
                         [](const SpriteDraw& a, const SpriteDraw& b) { return a.sortingOrder < b.sortingOrder; });
        sink->DrawSprites(spriteScratch_);
    }
    for (; next < passes.size(); ++next) passes[next]->Execute(context, data);
    for (ScriptableRenderPass* pass : passes) pass->OnCameraCleanup();
    if (sink) sink->EndCamera();
}

void RenderPipeline::CollectCameras(const World& world, std::vector<Camera*>& out) {
    out.clear();
    world.FindObjectsOfType<Camera>(out);
    std::erase_if(out, [](const Camera* c) { return !c->isActiveAndEnabled(); });
    // Sorting comes before the name filter below, so among cameras of one name the one with the
    // lowest depth survives.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    // Cameras are addressed by name (features target them, culling masks are set by name, the HUD
    // finds its camera by name), so two of one name would draw the same passes twice: the UI
    // factory's "UICamera" beside the battle scene's showed the HUD and the canvases double.
    std::vector<std::string_view> seen;
    // The predicate remembers names across calls through the captured reference. Cameras without
    // an owner or a name are all kept, as there is nothing to tell them apart by.
    std::erase_if(out, [&seen](const Camera* c) {
        const GameObject* owner = c->gameObject();
        if (!owner || owner->GetName().empty()) return false;
        const std::string_view name = owner->GetName();
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) return true;
        seen.push_back(name);
        return false;
    });
}

}  // namespace horde::engine
