#pragma once
// The hero's hit-point bar: a component on the bar's object with a shield marker and two fill
// bars. A fill is shown as the x scale of its bar's object (0..1), the engine having no fill
// images; the parts are the bar's children "Shield", "ShieldProgress" and "HpProgress" unless set.
//
//   HeroBloodFill f = HeroBlood::Fill(hp, shield, maxHp);   // the rules, without a bar
//   bar->RefreshHp(hp, shield, maxHp);                      // the rules, shown
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace horde::battle {

struct HeroBloodFill {
    bool showShield = false;
    float shield = 0;  // hit points and shield against the maximum: 1 once they exceed it
    float hp = 0;      // hit points against the larger of the maximum and hit points + shield
};

class HeroBlood final : public engine::Cloneable<HeroBlood> {
public:
    // Both fills lie in [0, 1]; a maximum of 0 or less shows empty bars rather than dividing by it.
    static HeroBloodFill Fill(int64_t hp, int64_t shield, int64_t maxHp);

    void RefreshHp(int64_t hp, int64_t shield, int64_t maxHp);
    const HeroBloodFill& Shown() const { return shown_; }

    engine::Handle<engine::GameObject> goShield;
    engine::Handle<engine::GameObject> shieldProgress;
    engine::Handle<engine::GameObject> hpProgress;

    void Awake() override;
    const char* TypeName() const override { return "HeroBlood"; }

private:
    HeroBloodFill shown_{};
};

// Lets content templates carry { "type": "HeroBlood" }.
void RegisterHeroBloodComponentType();

}  // namespace horde::battle
