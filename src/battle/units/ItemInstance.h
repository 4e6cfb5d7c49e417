#pragma once
// A pick-up of the battle (experience gem, coin, chest, potion...): placed near where it was
// dropped once its object has arrived, it waits until the hero comes within pick-up range (or
// its waiting time has run out), recoils briefly, flies into the hero and is then "picked": its
// on-death skills give the benefit, its reward is paid and its drops appear. Chests listed in the
// battle table's box-guide set show an arrow at the screen edge while they are off screen; one
// template starts a tutorial step. Never pooled: the unit manager makes a new one per drop.
//
// Everything the item waits for (its object, the pick-up effect, the arrow) arrives
// asynchronously; an answer for an item that is gone by then is put back or destroyed, never
// placed. Without a hero nothing is picked. Main thread only.
#include <cstdint>
#include <string_view>

#include "battle/units/HeroMovement.h"
#include "battle/units/UnitWrapper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace horde::battle {

class UnitManager;
class UnitInstance;
struct UnitConfigInfo;

class ItemInstance {
public:
    static constexpr int32_t kGuideItemTemplate = 4001002;  // starts the tutorial step below
    static constexpr int32_t kGuidePlotId = 103001;
    static constexpr float kGuideDelay = 0.5f;
    static constexpr float kBossDropWaitTime = 1.0f;
    static constexpr float kRecoilTime = 0.3f;   // seconds of recoil for an item picked up close by
    static constexpr float kRecoilRange = 2.0f;  // ... within this distance of the hero
    static constexpr float kPickedDistance = 0.6f;
    static constexpr float kSpeedRampPerSecond = 4.0f;
    static constexpr const char* kBoxGuideName = "Box_Guide";
    static constexpr float kBoxGuideScale = 0.75f;

    UnitWrapperState w;
    bool isPicking = false;       // attracted to the hero
    float pickUpTime = 0;         // recoil left before it flies in
    float pickUpSpeedRate = 0;    // the flying-in speed factor, ramps 0 -> 1
    float pickUpWaitTime = 0;     // seconds after which it comes by itself (0: never)
    bool isStartGuide = false;
    float guideCountDown = 0;
    std::string_view effectName;  // the pick-up effect ("" none); names a static text
    engine::Handle<engine::GameObject> pickEffectGo;
    bool isWaitGoLoadFinish = false;
    engine::Handle<engine::GameObject> goBoxGuide;
    engine::Handle<engine::Transform> transBoxGuide;
    engine::Handle<engine::Transform> transBoxGuideBg;
    engine::Vector3 boxGuidePos{};
    engine::Vector3 boxGuideEulerAngles{};
    bool boxGuideRequested = false;  // the arrow is loading or there (loaded once)

    // The object has arrived (the manager has bound it): draw order, effect name, position,
    // scale, name, parent, waiting time, tutorial trigger, arrow; then the item is placed.
    void InitCallback(UnitManager& mgr);
    void Tick(UnitManager& mgr, float dt);
    // Starts picking: a recoil first when asked, and the pick-up effect is fetched.
    void SetPickUp(UnitManager& mgr, bool recoil);
    bool IsShowBoxGuide(const UnitManager& mgr) const;
    // Picked: the benefit, drops and reward once, then the item is destroyed.
    void AfterDeath(UnitManager& mgr);
    // The arrow is destroyed and a pick-up effect still held goes back to the pool. Run by the
    // manager whenever the item's object goes (release, battle-end clear, tear-down).
    void DestroyInstance(UnitManager& mgr);

    // --- the rules as plain arithmetic -------------------------------------------------------------
    // The pick-up effect of an item graphic; "" for any other.
    static std::string_view PickEffectName(std::string_view resPath);
    // Held inside the level's bounds (left, right, top, bottom); a bound of 0 is no bound.
    static engine::Vector2 ClampToBounds(engine::Vector2 p, const HeroMoveBounds& bounds);
    // Where the item of that record is placed (appear rules, the creating skill, the bounds).
    static engine::Vector2 PlacePosition(UnitManager& mgr, const UnitInstance& unit);
    struct BoxGuidePose {
        engine::Vector2 position{};
        float rotationZ = 0;  // of the turning part, toward the item
    };
    // The arrow of an off-screen item at `item`, with the camera rig at `center` and half the view.
    static BoxGuidePose BoxGuideAt(engine::Vector2 item, engine::Vector2 center, engine::Vector2 halfView);

private:
    void LoadBoxGuide(UnitManager& mgr, const UnitInstance& unit);
    void UpdateBoxGuide(UnitManager& mgr, const UnitInstance& unit);
    void CheckPickUp(UnitManager& mgr, UnitInstance& unit, const UnitInstance& hero);
    void FlyIn(UnitManager& mgr, UnitInstance& unit, const UnitInstance& hero, float dt);
};

}  // namespace horde::battle
