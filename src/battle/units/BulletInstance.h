#pragma once
// Every unit of type Bullet: projectiles, orbiting weapons, spirals, lobbed shots, boomerang arcs,
// areas that follow their caster, and the monsters' shots. Places itself by the appearance rules
// when its object is there, moves by the unit table's action type, bounces off the screen border,
// keeps its grid cell and reach for the collision passes, runs its lead-in and ending timeline,
// decides its death (life time, range, penetrations, bounces, leaving the screen, hit points) and
// pays its drops. Pooled per template by the unit manager.
//
// Its look: the particle systems, trails, skeleton and flip-book found on its object when the
// object first arrives stay with the pooled bullet. Every placement starts them afresh where the
// bullet now is (trails emptied, particles dropped and replayed, "run" looping), and its death
// drops what this life left, so nothing of one life is drawn in the next.
#include <cstdint>
#include <vector>

#include "battle/units/FramesAnimation.h"
#include "battle/units/UnitTypes.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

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

    // Taken from the object it arrived with (presentationOf). The first particle system is the
    // one the lead-in holds back and the ending stops.
    engine::Handle<engine::GameObject> presentationOf;
    std::vector<engine::Handle<engine::ParticleSystem>> bulletParticleSystems;
    std::vector<engine::Handle<engine::TrailRenderer>> trailRenderers;
    engine::Handle<engine::SkeletonAnimation> skeleton;
    engine::Handle<FramesAnimation> FA1;

    // Placement once the object is there: appearance rule, first direction, grid cell, effects.
    void InitCallback(UnitManager& mgr);
    void Tick(UnitManager& mgr, float dt);
    void ResetData();
    // Before the object is parked: this life's particles and trail points are dropped.
    void DropPresentation();

    static float GetLifeTime(UnitManager& mgr, const UnitInstance& unit);
    static float GetMaxDistance(UnitManager& mgr, const UnitInstance& unit);
    // The appearance rule: where a bullet of that record starts.
    static engine::Vector2 GetBulletAppearPosition(UnitManager& mgr, UnitInstance& unit);
    static bool IsDead(UnitManager& mgr, const UnitInstance& unit);
    // One movement step by the row's action type.
    static void ActionMove(UnitManager& mgr, UnitInstance& unit, float dt);
    void ScreenBorderRebound(UnitManager& mgr, UnitInstance& unit);

private:
    // Once per object: draw order by group, the effects found, the skeleton switched on.
    void TakePresentation(engine::GameObject& object, bool mine);
    // After the placement's transform: trails emptied, particles restarted, "run" looping.
    void StartPresentation();
    // The first particle system stops (lead-in, ending) or plays (the lead-in is over).
    void SetFirstParticlesPlaying(bool playing);
    // Shows a lead-in or ending object with its particles started over.
    void ShowEffect(engine::GameObject& effect);
    std::vector<engine::ParticleSystem*> effectScratch_;  // kept so a reuse allocates nothing
    void UpdateCell(UnitManager& mgr, UnitInstance& unit);
    void UpdateAnimState(UnitManager& mgr, UnitInstance& unit, float dt);
    // Shows (lead-in) or hides (ending) the effect object, loading it the first time.
    void SetUpEffect(UnitManager& mgr, UnitInstance& unit, bool leadIn);
    void AfterDeath(UnitManager& mgr, UnitInstance& unit);
};

}  // namespace horde::battle
