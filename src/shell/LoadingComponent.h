#pragma once
// The loading screen: shows the launch chain's progress (25% while scripts start, 50% at login,
// then a creeping percentage while the battle's assets preload) and the version code.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace horde {

class LoadingComponent final : public engine::Component {
public:
    static LoadingComponent* Instance() { return instance_.Get(); }

    // Set in the scene: the screen's root and its widgets' state.
    engine::Handle<engine::GameObject> goRoot;
    float imgProgressFill = 0;   // imgProgress fill amount, 0 to 1
    std::string txtProgress;
    std::string txtVersion;
    float temp = 0.8f;

    void ShowLoading();
    void HideLoading();
    void UpdateTemp();

    void Awake() override { instance_ = this; }
    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "LoadingComponent"; }

private:
    static inline engine::Handle<LoadingComponent> instance_;
};

}  // namespace horde
