#pragma once
// The unit kinds (the hero is PlayerInstance.h). Each holds the handle of its UnitInstance (composition, no hierarchy) and the
// little state that is its own. The unit manager owns them in per-kind arenas with stable
// addresses and hands out pointers for the span of a call.
//
// Each kind has its own file: the hero (PlayerInstance), bullets (BulletInstance), items
// (ItemInstance), obstacles (ObstacleInstance); the monster is declared here and lives in
// EnemyInstance.cpp.
#include <cstdint>

#include "battle/units/BulletInstance.h"
#include "battle/units/ItemInstance.h"
#include "battle/units/ObstacleInstance.h"
#include "battle/units/UnitWrapper.h"
#include "battle/ConfigRecords.h"

#include "battle/units/FramesAnimation.h"
#include "battle/units/GameAgent.h"
#include "battle/units/UnitTypes.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Tween.h"
#include "engine/render/Renderer.h"

namespace horde::battle {

class UnitManager;
class UnitInstance;

// A monster (EnemyInstance.cpp): its state machine, chase, knock-back, hit timeline and death.
class EnemyInstance {
public:
    UnitWrapperState w;
    UnitInstanceState curUnitState = UnitInstanceState::Run;
    bool isItemEnemy = false;
    bool isBreakMove = false;
    bool isHurt = false;
    float hurtAnimTime = 0;
    float fillPhase = 0;  // the hit flash last written to the monster material's "_FillPhase"
    bool frozen = false;  // the freeze tint ("_MainColor") is on
    GameAgent agent;
    // Taken from the object each time it is placed: the first skeleton below it, the renderer the
    // flash, tint and fade go to (the skeleton's, else the object's own), its flip-book.
    engine::Handle<engine::SkeletonAnimation> skeleton;
    engine::Handle<engine::Renderer> rendererAnim;
    engine::Handle<FramesAnimation> FA1;
    engine::TweenId squashTween;  // the squash step running, if any

    void Tick(UnitManager& mgr, float dt);
    void StartSkill(UnitManager& mgr);
    // Every (re)initialisation: state Init, the per-life presentation cleared.
    void ResetData(UnitInstance& unit);
    // The object is placed: agent, freeze tint, state Run.
    void InitCallback(UnitManager& mgr);
    void ChangeStatus(UnitManager& mgr, UnitInstanceState state, int32_t skillAnim = 0, bool force = false);
    void EnterSkillState(UnitManager& mgr, int32_t skillAnim);
    void SkillFinish(UnitManager& mgr);
    void EnemyHurt(UnitManager& mgr, int32_t amount);
    // The freeze tint: "_MainColor" light blue and the flip-book paused, or white and running.
    void EnemyFrozen();
    void EnemyUnfreeze();
    // "run" looping on the skeleton, else the flip-book from its start, looping.
    void PlayRun();
    // Before the object is pooled or destroyed, and before a reused wrapper's next life: its
    // tweens killed, its skeleton's tracks (and their handlers) and flip-book callback dropped,
    // flash, tint and fade undone. Nothing of one life reaches the next.
    void DropPresentation(UnitInstance& unit);
    // Knock-back (curRepel, 0.08 a frame) and stagger (curStiffness, seconds).
    void CheckBreakMove(UnitManager& mgr, float dt);
    bool CheckDeath(UnitManager& mgr);
    void HurtAnim(UnitManager& mgr, float dt);
    void AfterDeath(UnitManager& mgr);
    bool IsBoss(UnitManager& mgr);
    // Where a new non-boss monster of that row enters (the appear rules of BattleUtilsSpawn).
    static engine::Vector2 AppearPosition(UnitManager& mgr, const UnitInstanceParam& param, const UnitConfigInfo& row);
};

}  // namespace horde::battle
