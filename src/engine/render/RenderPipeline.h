#pragma once
// The render pipeline substitute. For each camera of a frame, in order: every active feature may
// queue passes; the passes are sorted by when they run (queueing order among equals); passes
// before the opaque stage run, then the camera's scene sprites draw (by sorting order, stable),
// then the remaining passes. Every pass is configured and set up before the first one executes
// and cleaned up after the last.
//
// Rendering draws into a FrameSink; without one, passes still run (they record and execute their
// buffers) and nothing is drawn.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/FrameSink.h"
#include "engine/render/RenderPass.h"
#include "engine/render/SpriteRenderer.h"

namespace horde::engine {

class World;

class RenderPipeline {
public:
    template <typename T, typename... Args>
    T* AddFeature(Args&&... args) {
        auto feature = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = feature.get();
        features_.push_back(std::move(feature));
        raw->Create();
        return raw;
    }
    const std::vector<std::unique_ptr<ScriptableRendererFeature>>& features() const { return features_; }

    // Borrowed; null draws no sprites.
    void SetSpriteSource(SpriteSource* source) { sprites_ = source; }
    // A further source (skeletons, effects): its sprites join the first source's before the sort
    // by sorting order. Borrowed; it must outlive the pipeline's rendering.
    void AddSpriteSource(SpriteSource* source) {
        if (source) extraSprites_.push_back(source);
    }
    // Which sprite layers (bit per layer) the named camera draws; every layer by default.
    void SetCullingMask(std::string_view cameraName, uint32_t mask) { masks_[std::string(cameraName)] = mask; }

    void Render(std::span<Camera* const> cameras, FrameSink* sink);

    // The enabled cameras on active objects, by depth, hierarchy order among equals; of several
    // cameras with one name only the first.
    static void CollectCameras(const World& world, std::vector<Camera*>& out);

private:
    void RenderCamera(Camera& camera, FrameSink* sink);
    uint32_t CullingMask(std::string_view cameraName) const;

    std::vector<std::unique_ptr<ScriptableRendererFeature>> features_;
    SpriteSource* sprites_ = nullptr;
    std::vector<SpriteSource*> extraSprites_;
    std::map<std::string, uint32_t, std::less<>> masks_;
    ScriptableRenderer renderer_;
    std::vector<SpriteDraw> spriteScratch_;
};

}  // namespace horde::engine
