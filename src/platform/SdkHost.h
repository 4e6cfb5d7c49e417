#pragma once
// The start-up component of the platform services; kept across scene loads. When it starts:
// the analytics SDK's start, the ad manager, the social SDK, and the store connection.
#include "engine/core/Component.h"

namespace horde::platform {

class SdkHost final : public engine::Component {
public:
    void Awake() override;
    void Start() override;
    const char* TypeName() const override { return "SdkHost"; }
};

}  // namespace horde::platform
