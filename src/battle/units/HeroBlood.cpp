/*
 * Turns hit points and shield into two bar fills and a shield marker, and shows them by scaling
 * and toggling the bar's child objects. A refresh first looks up its parts, then computes the
 * fills as plain arithmetic, keeps them for later reading and applies them; a part that is missing
 * is skipped.
 */
#include "battle/units/HeroBlood.h"

#include <algorithm>

#include "engine/assets/ComponentTypes.h"
#include "engine/core/Transform.h"

namespace horde::battle {

namespace {

float Ratio(int64_t part, int64_t whole) {
    if (whole <= 0) return 0;
    return std::clamp(static_cast<float>(static_cast<double>(part) / static_cast<double>(whole)), 0.0f, 1.0f);
}

void ShowFill(engine::GameObject* bar, float fill) {
    if (!bar) return;
    engine::Transform* t = bar->transform();
    engine::Vector3 s = t->localScale();
    t->SetLocalScale({fill, s.y, s.z});
}

engine::GameObject* Child(engine::GameObject* owner, const char* name) {
    engine::Transform* t = owner ? owner->transform()->Find(name) : nullptr;
    return t ? t->gameObject() : nullptr;
}

}  // namespace

HeroBloodFill HeroBlood::Fill(int64_t hp, int64_t shield, int64_t maxHp) {
    HeroBloodFill f;
    f.showShield = shield > 0;
    // With 80 hit points, 40 shield and a maximum of 100 the total is 120: the shield bar is full
    // and the hit-point bar shows 80 / 120, about 0.67.
    int64_t total = hp + shield;
    f.shield = total > maxHp ? 1.0f : Ratio(total, maxHp);
    f.hp = Ratio(hp, std::max(maxHp, total));
    return f;
}

void HeroBlood::RefreshHp(int64_t hp, int64_t shield, int64_t maxHp) {
    Awake();  // a bar refreshed before it first woke still finds its parts
    shown_ = Fill(hp, shield, maxHp);
    if (engine::GameObject* s = goShield.Get(); s && s->activeSelf() != shown_.showShield) s->SetActive(shown_.showShield);
    ShowFill(shieldProgress.Get(), shown_.shield);
    ShowFill(hpProgress.Get(), shown_.hp);
}

void HeroBlood::Awake() {
    engine::GameObject* owner = gameObject();
    // A part that is already set is kept, so repeated calls search just for those still missing.
    if (!goShield.Get()) goShield = Child(owner, "Shield");
    if (!shieldProgress.Get()) shieldProgress = Child(owner, "ShieldProgress");
    if (!hpProgress.Get()) hpProgress = Child(owner, "HpProgress");
}

void RegisterHeroBloodComponentType() { engine::ComponentTypes::Register<HeroBlood>("HeroBlood"); }

}  // namespace horde::battle
