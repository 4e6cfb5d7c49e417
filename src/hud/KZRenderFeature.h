#pragma once
// The base of the game's render pipeline extensions: each concrete feature T is reachable as
// KZRenderFeature<T>::Instance() (the one made last, while it lives) and filters the cameras it
// runs for by name.
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderPass.h"

namespace horde::hud::RenderFeature {

struct RenderFeatureCameraSettings {
    std::vector<std::string> TargetCamerasName{"MainCamera"};
    // Runs for every camera except the named ones.
    bool IsReverse = false;
};

template <typename T>
class KZRenderFeature : public engine::ScriptableRendererFeature {
public:
    ~KZRenderFeature() override {
        if (m_Instance == this) m_Instance = nullptr;
    }
    static T* Instance() { return static_cast<T*>(m_Instance); }

    RenderFeatureCameraSettings CameraSettings;

    void Create() override { m_Instance = this; }
    void AddRenderPasses(engine::ScriptableRenderer&, const engine::RenderingData& renderingData) override {
        (void)CheckTargetCamera(renderingData);
    }

    bool CheckTargetCamera(const engine::RenderingData& renderingData) const {
        const std::string_view name = renderingData.cameraData.cameraName;
        bool listed = false;
        for (const std::string& target : CameraSettings.TargetCamerasName) {
            if (target == name) {
                listed = true;
                break;
            }
        }
        return listed != CameraSettings.IsReverse;
    }

private:
    // Kept as the base: the destructor compares it with this after T's part is gone.
    static inline KZRenderFeature* m_Instance = nullptr;
};

}  // namespace horde::hud::RenderFeature
