#pragma once
// Every unit of type Bullet: projectiles, orbiting weapons, spirals, lobbed shots, boomerang arcs,
// areas that follow their caster, and the monsters' shots. Places itself by the appearance rules
// when its object is there, moves by the unit table's action type, bounces off the screen border,
// keeps its grid cell and reach for the collision passes, runs its lead-in and ending timeline,
// decides its death (life time, range, penetrations, bounces, leaving the screen, hit points) and
// pays its drops. Pooled per template by the unit manager.
#include <cstdint>

#include "battle/units/UnitTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace horde::battle {

class UnitManager;
class UnitInstance;
struct UnitConfigInfo;

class BulletInstance {
public:
    // Common bookkeeping of a wrapper in its arena (see UnitKinds.h).
    struct WrapperState {
        UnitHandle unit{};
        uint32_t arenaIndex = 0;
        int32_t templateId = 0;
        bool destroyed = false;
        bool objectReleased = false;
    };
    WrapperState w;

    int32_t bulletState = 0;  // 1 lead-in playing, 0 flying, 2 ending playing
    float preTime = 0;
    bool hasPre = false;
    bool hasEnd = false;
    // The lead-in and ending effect objects, children of the bullet's object: loaded on the first
    // placement that needs them and kept with the pooled bullet (they go when its object goes).
    engine::Handle<engine::GameObject> goPre;
    engine::Handle<engine::GameObject> goEnd;
    // The id of the bullet life whose effect load is in flight (0: none). An answer for any
    // other life, or for a bullet that has died meanwhile, is dropped without instantiating.
    int32_t preRequestGuid = 0;
    int32_t endRequestGuid = 0;
    float wallCollisionCdX = 0;
    float wallCollisionCdY = 0;
    engine::Vector2 colliderPos{};

    // Placement once the object is there: appearance rule, first direction, grid cell, effects.
    void InitCallback(UnitManager& mgr);
    void Tick(UnitManager& mgr, float dt);
    void ResetData();

    static float GetLifeTime(UnitManager& mgr, const UnitInstance& unit);
    static float GetMaxDistance(UnitManager& mgr, const UnitInstance& unit);
    // The appearance rule: where a bullet of that record starts.
    static engine::Vector2 GetBulletAppearPosition(UnitManager& mgr, UnitInstance& unit);
    static bool IsDead(UnitManager& mgr, const UnitInstance& unit);
    // One movement step by the row's action type.
    static void ActionMove(UnitManager& mgr, UnitInstance& unit, float dt);
    void ScreenBorderRebound(UnitManager& mgr, UnitInstance& unit);

private:
    void UpdateCell(UnitManager& mgr, UnitInstance& unit);
    void UpdateAnimState(UnitManager& mgr, UnitInstance& unit, float dt);
    // Shows (lead-in) or hides (ending) the effect object, loading it the first time.
    void SetUpEffect(UnitManager& mgr, UnitInstance& unit, bool leadIn);
    void AfterDeath(UnitManager& mgr, UnitInstance& unit);
};

}  // namespace horde::battle
