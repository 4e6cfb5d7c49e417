// A monster's life: placement, the state machine, the chase through the crowd, knock-back and
// stagger, the hit timeline, death and its consequences. What the battle does about a death (the
// kill count, boss bookkeeping, rewards, on-death skills) goes through the unit host.
#include <cmath>
#include <optional>

#include "battle/CellGridManager.h"
#include "battle/units/BattleUtils.h"
#include "battle/units/BattleUtilsSpawn.h"
#include "battle/units/UnitKinds.h"
#include "battle/units/SkeletalAnimUtils.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"
#include "engine/render/MaterialTweens.h"

namespace horde::battle {

using engine::Vector2;

namespace {

// The countdown runs per call of CheckBreakMove and is not scaled by dt, so a repel of 0.24 pushes
// for three ticks (0.24, 0.16, 0.08) whatever their length.
constexpr float kRepelPerFrame = 0.08f;
// Repel values are decimals counted down in 0.08 steps; a remainder below this is float dust, not
// another frame of knock-back.
constexpr float kRepelDust = 1e-6f;

bool IsBossUnit(const UnitInstance& u) { return u.unitInstanceParam.monsterType == static_cast<int32_t>(MonsterType::Boss); }

// Registers the monster in the cell under its collider, passing the old index in and keeping the
// one that comes back. A boss gets an aroundSize of 2 here on each call. Without a grid the stored
// index stays as it was.
void KeepCell(UnitManager& mgr, UnitInstance& unit) {
    CellGridManager* grid = mgr.Host().Grid();
    if (!grid) return;
    if (IsBossUnit(unit)) unit.aroundSize = 2;
    Vector2 p = unit.ColliderPosition();
    unit.cellGridIndex = grid->UpdateEnemyCell(unit.Handle().index, unit.Guid, unit.cellGridIndex, p.x, p.y);
}

constexpr const char* kFillPhase = "_FillPhase";
constexpr const char* kMainColor = "_MainColor";
constexpr const char* kAlpha = "_Alpha";
// The tint is 64, 166, 252 out of 255. kNoTint is its counterpart: writing it removes the tint
// again.
constexpr engine::Color kFrozenTint{0.2509804f, 0.6509804f, 0.9882353f, 1};
constexpr engine::Color kNoTint{1, 1, 1, 1};
constexpr int kMonsterOrder = 7;
constexpr int kItemEnemyOrder = 1;

// Scale, rotation and position to the object; the crowd agent, not this, moves the unit. While a
// squash tween runs it owns the object's scale.
void PushObject(UnitInstance& unit, bool scale) {
    engine::GameObject* object = unit.UnitSceneObject.Get();
    if (!object) return;
    engine::Transform* t = object->transform();
    // Scale, rotation and position are checked separately: a NaN or infinite one is skipped, and
    // the object keeps its last value for that part while the others are still written.
    auto finite3 = [](engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (scale && finite3(unit.goScale)) t->SetLocalScale(unit.goScale);
    if (finite3(unit.goEulerAngles)) t->SetEulerAngles(unit.goEulerAngles);
    if (BattleUtils::IsFinite(unit.goPosition)) t->SetPosition({unit.goPosition.x, unit.goPosition.y, 0});
}

// The simulator holds its own position for the agent, and Tick takes the position back through
// agent.Drive. A jump made only on the unit would therefore be lost, so it is passed on here.
void MoveAgentTo(UnitManager& mgr, UnitInstance& unit) {
    engine::crowd::CrowdSimulator* crowd = mgr.Host().Crowd();
    if (crowd && crowd->IsValid(unit.sid)) crowd->SetAgentPosition(unit.sid, unit.goPosition);
}

// Brings a monster that is too far away back into play, by a rule that depends on the level type.
// Bosses are exempt, and any level type other than 1 or 2 moves nobody. Without tables the
// distance passed on is 0.
void Reposition(UnitManager& mgr, EnemyInstance& self, UnitInstance& unit) {
    if (IsBossUnit(unit)) return;
    UnitHost& host = mgr.Host();
    BattleUtils::SpawnView view = host.EnemySpawnView();
    const TableManager* tables = host.Tables();
    float distance = tables ? static_cast<float>(tables->monsterRefreshDistance) : 0.0f;
    bool moved = false;
    if (view.levelType == 1)
        moved = BattleUtils::RepositionFarType1(unit.goPosition, mgr.GetPlayerPosition(), host.HeroForwardNormalized(),
                                                unit.normalized, view, distance, mgr.Rng());
    else if (view.levelType == 2)
        moved = BattleUtils::RepositionFarType2(unit.goPosition, host.CameraRigPosition().y, view.halfHeight, distance);
    (void)self;
    if (moved) MoveAgentTo(mgr, unit);
}

// Null when the unit's object is gone or belongs to no world, so callers must test the result
// before using it.
engine::Tweens* TweensOf(const UnitInstance& unit) {
    engine::GameObject* object = unit.UnitSceneObject.Get();
    engine::World* world = object ? object->world() : nullptr;
    return world ? &world->tweens() : nullptr;
}

engine::ObjectId ObjectIdOf(const UnitInstance& unit) {
    engine::GameObject* object = unit.UnitSceneObject.Get();
    return object ? object->Id() : engine::ObjectId{};
}

// A callback from an animation or a tween runs for the life that made it only: a monster destroyed
// or recycled since (its handle has moved on) or a manager that is gone hears nothing.
template <typename F>
auto ForThisLife(UnitManager& mgr, UnitHandle self, F fn) {
    // The token is tested first because the manager is held as a raw pointer. The monster is held
    // by handle and looked up again on each call, since its record can move or be reused before
    // the callback fires. Arguments passed by the animation or tween are ignored.
    return [alive = mgr.AliveToken(), m = &mgr, self, fn = std::move(fn)](auto&&...) {
        if (alive.expired()) return;
        EnemyInstance* e = m->EnemyOf(self);
        if (e && !e->w.destroyed && e->w.unit == self) fn(*m, *e);
    };
}

}  // namespace

// Changes the tint and pauses the frame animation; the crowd agent and the skeleton are not
// touched here.
void EnemyInstance::EnemyFrozen() {
    frozen = true;
    if (engine::Renderer* r = rendererAnim.Get()) r->SetColor(kMainColor, kFrozenTint);
    if (FramesAnimation* fa = FA1.Get()) fa->AnimPause();
}

void EnemyInstance::EnemyUnfreeze() {
    frozen = false;
    if (engine::Renderer* r = rendererAnim.Get()) r->SetColor(kMainColor, kNoTint);
    if (FramesAnimation* fa = FA1.Get()) fa->AnimContinue();
}

// A skeleton takes precedence over the frame animation. If it has no "run" animation nothing is
// started, and the frame animation is not used in its place.
void EnemyInstance::PlayRun() {
    if (engine::SkeletonAnimation* s = skeleton.Get()) {
        if (SkeletalAnimUtils::HasAnimation(s, "run")) SkeletalAnimUtils::Play(s, 0, "run", true);
        return;
    }
    if (FramesAnimation* fa = FA1.Get()) fa->AnimPlay(true, 0, 0);
}

// Strips what a life leaves on an object that may be pooled. The tweens go first, because one
// still running could write over the values reset below.
void EnemyInstance::DropPresentation(UnitInstance& unit) {
    if (engine::Tweens* tweens = TweensOf(unit)) {
        tweens->KillByTarget(ObjectIdOf(unit));
        // The renderer may sit on the skeleton's child object, whose id differs from the unit
        // object's, so tweens aimed at it need a kill of their own.
        if (engine::Renderer* r = rendererAnim.Get(); r && r->gameObject()) tweens->KillByTarget(r->gameObject()->Id());
    }
    squashTween = {};
    if (engine::SkeletonAnimation* s = skeleton.Get(); s && s->valid()) {
        s->state()->ClearTracks();
        s->skeleton()->SetToSetupPose();
    }
    if (FramesAnimation* fa = FA1.Get()) fa->OnComplete(nullptr);
    if (engine::Renderer* r = rendererAnim.Get()) {
        r->SetFloat(kFillPhase, 0);
        r->SetColor(kMainColor, kNoTint);
        if (const engine::Material* m = r->drawnMaterial(); m && m->HasFloat(kAlpha)) r->SetFloat(kAlpha, 1);
    }
    isHurt = false;
    hurtAnimTime = 0;
    fillPhase = 0;
    frozen = false;
}

bool EnemyInstance::IsBoss(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    return unit && IsBossUnit(*unit);
}

// Returning the state to Init is what makes the next eligible Tick run InitCallback, which binds
// the components again for the new life.
void EnemyInstance::ResetData(UnitInstance& unit) {
    DropPresentation(unit);
    unit.isDeathCount = true;
    curUnitState = UnitInstanceState::Init;
    isBreakMove = false;
    isHurt = false;
    hurtAnimTime = 0;
    fillPhase = 0;
    frozen = false;
    agent.Reset(unit.Guid);
}

// Runs from Tick while the state is Init. The change to Run at the end leaves that state, so the
// set-up happens once per life; if the unit is not found it returns early and the state stays
// Init.
void EnemyInstance::InitCallback(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit) return;
    engine::GameObject* object = unit->UnitSceneObject.Get();
    // The name becomes the id below; a pooled object keeps the answer of its first life.
    isItemEnemy = isItemEnemy || (object && object->GetName().find("item_") != std::string::npos);
    if (object) {
        // Draw order, then where the flash goes: the skeleton's renderer, else the object's own.
        FA1 = object->GetComponent<FramesAnimation>();
        UnitInstance::TrySetSpriteRendererSortingOrder(object, isItemEnemy ? kItemEnemyOrder : kMonsterOrder);
        UnitInstance::TrySetSkeletonRendererSortingOrder(object, kMonsterOrder);
        // An item graphic gets no renderer of its own for flash and tint. If it has a skeleton
        // with a renderer, though, that one is still taken below.
        rendererAnim = isItemEnemy ? nullptr : object->GetComponent<engine::Renderer>();
        engine::SkeletonAnimation* skel = object->GetComponentInChildren<engine::SkeletonAnimation>(true);
        skeleton = skel;
        if (skel) {
            // The search above includes inactive children, so the skeleton found may be switched
            // off and has to be activated before it can show.
            if (!skel->gameObject()->activeSelf()) skel->gameObject()->SetActive(true);
            if (engine::Renderer* r = skel->gameObject()->GetComponent<engine::Renderer>()) rendererAnim = r;
        }
        object->SetName(std::to_string(unit->Guid));
    }
    unit->CalculateNormalizedByTarget();
    unit->CalculateMoveDependentData();
    // The manager has added the simulator agent; the component drives it unless the monster is an
    // item graphic.
    agent.sid = unit->sid;
    agent.isPaused = isItemEnemy;
    // Both branches write the tint and the animation state, so a reused monster does not depend on
    // how its previous life ended.
    if (mgr.Host().HeroHasFrozenSkill()) EnemyFrozen();
    else EnemyUnfreeze();
    if (IsBossUnit(*unit)) mgr.Host().SetTargetInfoVisible(true);
    ChangeStatus(mgr, UnitInstanceState::Run);
}

// Die is final unless force is set: later changes are refused, and so is a change to the current
// state. The new state is stored before its entry action runs, because that action may call back
// in here. A Skill change with skillAnim 0, for example, goes through SkillFinish and is back in
// Run before this call returns.
void EnemyInstance::ChangeStatus(UnitManager& mgr, UnitInstanceState state, int32_t skillAnim, bool force) {
    if (!force && (state == curUnitState || curUnitState == UnitInstanceState::Die)) return;
    curUnitState = state;
    if (state == UnitInstanceState::Skill) {
        EnterSkillState(mgr, skillAnim);
    } else if (state == UnitInstanceState::Die) {
        // A monster killed during a knock-back or stagger keeps its agent running so that the push
        // can play out; any other stops at once.
        if (!isBreakMove) agent.isPaused = true;
        AfterDeath(mgr);
    } else if (state == UnitInstanceState::Run) {
        PlayRun();
    }
}

void EnemyInstance::EnterSkillState(UnitManager& mgr, int32_t skillAnim) {
    engine::SkeletonAnimation* s = skeleton.Get();
    // With nothing to play there would be no completion callback to leave the Skill state, so the
    // cast ends immediately.
    if (skillAnim == 0 || !s || !s->valid()) {
        SkillFinish(mgr);
        return;
    }
    const std::string name = "skill" + std::to_string(skillAnim);
    if (!SkeletalAnimUtils::HasAnimation(s, name)) {
        agent.isPaused = isItemEnemy;
        SkillFinish(mgr);
        return;
    }
    // The monster stands while it casts.
    agent.isPaused = true;
    agent.speed = 0;
    // The simulator has a preferred velocity of its own for the agent, so it is cleared along with
    // the component's speed.
    if (UnitInstance* unit = mgr.Get(w.unit))
        if (engine::crowd::CrowdSimulator* crowd = mgr.Host().Crowd(); crowd && crowd->IsValid(unit->sid))
            crowd->SetAgentPrefVelocity(unit->sid, {0, 0});
    s->state()->ClearTracks();
    SkeletalAnimUtils::PlayWithCallback(s, 0, name, ForThisLife(mgr, w.unit, [](UnitManager& m, EnemyInstance& e) {
        if (engine::SkeletonAnimation* sk = e.skeleton.Get()) SkeletalAnimUtils::Play(sk, 0, "run", true);
        e.agent.isPaused = e.isItemEnemy;
        e.SkillFinish(m);
    }));
}

void EnemyInstance::SkillFinish(UnitManager& mgr) {
    // ChangeStatus refuses this once the monster is in Die, so a cast that ends late cannot bring
    // it back to Run.
    ChangeStatus(mgr, UnitInstanceState::Run);
    // Ready for the next loop skill (the skill manager ignores a monster without loop skills).
    if (UnitSkillHooks* skills = mgr.Host().Skills())
        if (const UnitInstance* unit = mgr.Get(w.unit)) skills->SetLoopUseState(unit->Guid, true);
}

// Reacts to damage but does not subtract it: curHp must already be reduced by the caller, and
// amount is only shown. A killing blow returns before the sound and the flash below, because
// AfterDeath starts both itself.
void EnemyInstance::EnemyHurt(UnitManager& mgr, int32_t amount) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit) return;
    if (unit->isInitFinish) mgr.Host().ShowDamage(*unit, amount);
    if (unit->curHp <= 0) {
        unit->isDeath = true;
        ChangeStatus(mgr, UnitInstanceState::Die);
        return;
    }
    mgr.Host().PlayMonsterHitSound();
    // A hit during a running flash does not restart it; otherwise rapid hits would hold the
    // timeline near its start.
    if (!isHurt) {
        isHurt = true;
        hurtAnimTime = 0;
    }
    if (IsBossUnit(*unit)) mgr.Host().RefreshBossHp();
}

// Works out isBreakMove afresh on each call; while it is true, Tick skips the normal chase.
// Knock-back and stagger can run together: the knock-back then sets the speed while the stagger's
// time also runs down.
void EnemyInstance::CheckBreakMove(UnitManager& mgr, float dt) {
    isBreakMove = false;
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || unit->cellGridIndex == -1) return;
    bool repel = unit->curRepel > kRepelDust;
    if (repel) {
        isBreakMove = true;
        unit->curRepel -= kRepelPerFrame;
        agent.speed = 4;
        agent.normalized = BattleUtils::Towards(mgr.GetPlayerPosition(), unit->goPosition);
        if (engine::GameObject* object = unit->UnitSceneObject.Get()) {
            engine::Vector3 p = object->transform()->position();
            unit->SetPosition({p.x, p.y});
        }
        // The factors 4 and 0.25 cancel, leaving speed times dt: with dt 0.02 the step is 4 * 0.02
        // = 0.08 units along a direction of length one.
        if (!unit->HasObject() || unit->sid == engine::crowd::kNoAgent) {
            // Without an agent the push is applied here, at the agent's pace.
            unit->SetPosition(unit->goPosition + agent.normalized * (agent.speed * dt * 4 * 0.25f));
        }
    }
    // Stiffness is in seconds, unlike repel. An infinite value would never run down and would hold
    // the monster for good, so it is ignored.
    if (unit->curStiffness > 0 && std::isfinite(unit->curStiffness)) {
        isBreakMove = true;
        unit->curStiffness -= dt;
        if (!repel) agent.speed = 0;  // a stagger holds the monster where it stands
    }
}

// A numeric limit of 0 in the row switches that rule off. Life time and distance end the monster
// on reaching the limit, penetrate and rebound only on passing it: with penetrate 3, a count of 3
// survives and 4 dies. isDeath is only ever set here, not cleared, and without a row it is
// returned as it stands.
bool EnemyInstance::CheckDeath(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit) return false;
    const UnitConfigInfo* row = unit->unitConfigInfo.get();
    if (!row) return unit->isDeath;
    if ((row->lifeTime > 0 && unit->curLifeTime >= row->lifeTime) ||
        (row->distance > 0 && unit->curMoveDistance >= row->distance) ||
        (row->penetrate > 0 && unit->curPenetrateTime > row->penetrate) ||
        (row->rebound > 0 && unit->curReboundTime > row->rebound) ||
        (row->disappear && !mgr.Host().IsInScreen(unit->goPosition)) || (row->hpAddition > 0 && unit->curHp <= 0))
        unit->isDeath = true;
    return unit->isDeath;
}

// The burst is taken from the pool when it plays, not when the monster is placed: a monster pooled
// without dying would otherwise hold one that never plays and so never goes back.
void EnemyInstance::PlayDeathFragments(UnitManager& mgr, Vector2 at) {
    FramesAnimation* burst = mgr.Host().TakeDeathFragment();
    if (!burst || !BattleUtils::IsFinite(at)) return;
    engine::Transform* t = burst->transform();
    // The burst comes from a pool and may carry the transform of its last use, so rotation,
    // position and scale are all written.
    t->SetEulerAngles({0, 0, 0});
    t->SetPosition({at.x, at.y, 0});
    t->SetLocalScale({1, 1, 1});
    burst->AnimPlay(false, 0, 0);
}

// Plays the hit timeline, whose keys lie 1/30 s apart, and destroys a dead monster when it ends. A
// key fires when it falls within this tick's span, both ends included. If a long tick spans
// several, the flash takes the first and the squash ends up with the last: a first tick of 0.08 s
// covers the keys at 0.033 and 0.067, giving flash key one and squash key two.
void EnemyInstance::HurtAnim(UnitManager& mgr, float dt) {
    if (!isHurt) return;
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit) return;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const float t0 = hurtAnimTime, t1 = t0 + dt;
    auto crossed = [&](float m) { return t0 <= m && m <= t1; };
    engine::Renderer* renderer = rendererAnim.Get();
    // A dying monster's flash is half as strong and twice as fast: it peaks at 0.5 and reaches
    // zero at 0.1 s instead of 0.2 s.
    const float k = unit->isDeath ? 0.5f : 1.0f;
    static constexpr float kFlash[6] = {1, 0.85f, 0.75f, 0.45f, 0.25f, 0};
    for (int i = 0; i < 6; ++i)
        if (crossed(k * static_cast<float>(i + 1) / 30.0f)) {
            fillPhase = k * kFlash[i];
            if (renderer) renderer->SetFloat(kFillPhase, fillPhase);
            break;
        }
    const float s = unit->initSize;
    engine::GameObject* object = unit->UnitSceneObject.Get();
    // The sign of the current x scale is carried into the squash, so a mirrored monster does not
    // turn round while it is hit.
    const float sigma = (object ? object->transform()->localScale().x : unit->goScale.x) < 0 ? -1.0f : 1.0f;
    static constexpr float kSquash[5][2] = {{0.86f, 1.297f}, {1.297f, 1}, {0.8f, 1}, {0.9f, 1}, {1, 1}};
    engine::Tweens* tweens = TweensOf(*unit);
    for (int i = 0; i < 5; ++i) {
        if (!crossed(static_cast<float>(i + 1) / 30.0f)) continue;
        // With initSize 2 and a mirrored monster, the first key gives x = 0.86 * -1 * 2 = -1.72
        // and y = 1.297 * 2 = 2.594.
        const engine::Vector3 to{kSquash[i][0] * sigma * s, kSquash[i][1] * s, s};
        if (tweens && object) {
            // Only one tween may drive the scale, and Tick watches squashTween to know when it may
            // write the scale itself again.
            tweens->Kill(squashTween);
            squashTween = tweens->Scale(object->transform(), to, {.duration = 1.0f / 30.0f, .target = object->Id()});
        }
    }
    hurtAnimTime = t1;
    const bool boss = IsBossUnit(*unit);
    const float end = boss ? 0.5f : 8.0f / 30.0f;
    if (hurtAnimTime < end) return;
    isHurt = false;
    hurtAnimTime = 0;
    unit->goScale = {sigma * s, s, s};
    if (unit->isDeath) PlayDeathFragments(mgr, unit->goPosition);
    // A boss with a "die" animation is finished by it (AfterDeath); everyone else ends here.
    if (unit->isDeath && boss && SkeletalAnimUtils::HasAnimation(skeleton.Get(), "die")) return;
    fillPhase = 0;
    if (renderer) renderer->SetFloat(kFillPhase, 0);
    // The monster may be gone after this call, which is why Tick tests w.destroyed and looks the
    // unit up again after HurtAnim.
    if (unit->isDeath) mgr.DestroyEnemyInstance(*this);
}

// Carries out the consequences of a death once per life, guarded by isAfterDeath. The monster
// itself stays until the hit timeline or, for a boss with a "die" animation, the fade has
// finished.
void EnemyInstance::AfterDeath(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || unit->isAfterDeath) return;
    unit->isAfterDeath = true;
    unit->isDeath = true;
    UnitHost& host = mgr.Host();
    const bool boss = IsBossUnit(*unit);
    if (unit->isDeathCount) host.AddKillMonsterCount();
    if (boss) host.BossDeath(unit->unitInstanceParam.templateId);
    host.TriggerDeathSkills(unit->Guid);
    // Copy what the drops need: creating units may grow the storage the record lives in.
    const ConfigRef<UnitConfigInfo> row = unit->unitConfigInfo;
    const int32_t group = unit->Group;
    const Vector2 at = unit->goPosition;
    const int32_t skillGroup = unit->unitInstanceParam.originSkillGroupId;
    const int32_t guid = unit->Guid;
    const UnitHandle self = w.unit;
    if (row) {
        for (int32_t dropId : row->dropItemEntity) {
            UnitInstanceParam p;
            p.templateId = dropId;
            // A negative skillGuid marks a unit without a casting skill; AppearPosition looks for
            // a caster only from 0 upwards.
            p.skillGuid = -1;
            p.group = group;
            p.appearPos = {at.x, at.y, 0};
            p.originSkillGroupId = skillGroup;
            p.isBossDrop = boss;
            mgr.CreateInstance(p);
        }
        mgr.PayReward(*row);
    }
    // Uses the copied guid, since the unit pointer may no longer be valid after the drops were
    // created.
    host.DestroySkillsOf(guid);
    host.PlayMonsterHitSound();
    if (!mgr.Get(self)) return;
    // Restarts the timeline from zero for the death flash. HurtAnim returns at once when isHurt is
    // false, so without this an ordinary monster would never reach its destruction.
    isHurt = true;
    hurtAnimTime = 0;
    engine::SkeletonAnimation* s = skeleton.Get();
    if (!boss || !SkeletalAnimUtils::HasAnimation(s, "die")) return;
    s->state()->ClearTracks();
    SkeletalAnimUtils::PlayWithCallback(s, 0, "die", ForThisLife(mgr, self, [](UnitManager& m, EnemyInstance& e) {
        engine::Renderer* r = e.rendererAnim.Get();
        UnitInstance* u = m.Get(e.w.unit);
        engine::Tweens* tweens = u ? TweensOf(*u) : nullptr;
        // With no renderer or no tweens there is no fade to report its end, so the monster is
        // destroyed directly.
        if (!r || !tweens) {
            m.DestroyEnemyInstance(e);
            return;
        }
        engine::TweenDef fade{.duration = 0.5f, .target = ObjectIdOf(*u)};
        // The fade ends half a second later, so its callback needs its own check that the same
        // life is still there.
        fade.onComplete = ForThisLife(m, e.w.unit, [](UnitManager& m2, EnemyInstance& e2) { m2.DestroyEnemyInstance(e2); });
        engine::TweenMaterialFloat(*tweens, *r, kAlpha, 0, std::move(fade));
    }));
}

// Advances one monster by a frame: set-up if needed, then the current state's work, then the
// crowd, and the scene object last. The states are tested one after another rather than
// exclusively, so a monster set up or killed in this tick also gets its new state's work in the
// same tick.
void EnemyInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || w.objectReleased || !unit->isInitFinish || w.destroyed) return;
    if (curUnitState == UnitInstanceState::Init) {
        InitCallback(mgr);
        if (!(unit = mgr.Get(w.unit))) return;
    }
    // A negative or non-finite dt counts as 0, which keeps it out of the timers and positions.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (curUnitState == UnitInstanceState::Run) {
        HurtAnim(mgr, dt);
        CheckBreakMove(mgr, dt);
        if (w.destroyed) return;
        if (CheckDeath(mgr)) {
            ChangeStatus(mgr, UnitInstanceState::Die);
        } else {
            // The cell is refreshed before the step below, so the grid holds the position from
            // before that step.
            KeepCell(mgr, *unit);
            unit->UpdateAccelerationSpeed(dt);
            unit->UpdateDamageInterval(dt);
            unit->UpdateAttack();
            unit->UpdateLifeTime(dt);
            const Vector2 hero = mgr.GetPlayerPosition();
            unit->IsFlip = unit->goPosition.x > hero.x;
            // Taking the absolute value first keeps the sign from flipping back on every tick. A
            // monster at x 5 with the hero at x 3 gets a negative x scale.
            unit->goScale.x = unit->IsFlip ? -std::fabs(unit->goScale.x) : std::fabs(unit->goScale.x);
            Reposition(mgr, *this, *unit);
            if (!isBreakMove) {
                unit->UpdateMoveForward();
                const float speed = unit->GetSpeed();
                const Vector2 step = unit->normalized * (speed * dt);
                if (BattleUtils::IsFinite(step)) {
                    agent.speed = speed;
                    agent.normalized = unit->normalized;
                    // Moved directly only when no running agent does it; otherwise the speed and
                    // direction set above reach the position through agent.Drive, and stepping
                    // here too would move the monster twice.
                    if (unit->sid == engine::crowd::kNoAgent || agent.isPaused) unit->SetPosition(unit->goPosition + step);
                    // Adds the intended step, not the distance actually covered in the crowd.
                    // CheckDeath compares this sum with the row's distance limit.
                    unit->curMoveDistance += step.Magnitude();
                }
            }
        }
    }
    // A death above may have created drops and so moved the unit's record; the pointer is fetched
    // again before further use.
    if (w.destroyed || !(unit = mgr.Get(w.unit))) return;
    if (curUnitState == UnitInstanceState::Die) {
        HurtAnim(mgr, dt);
        if (w.destroyed || !(unit = mgr.Get(w.unit))) return;
        CheckBreakMove(mgr, dt);
    } else if (curUnitState == UnitInstanceState::Skill) {
        HurtAnim(mgr, dt);
        if (CheckDeath(mgr)) ChangeStatus(mgr, UnitInstanceState::Die);
    }
    if (w.destroyed || !(unit = mgr.Get(w.unit))) return;
    // Runs in every state, so a knock-back still moves a dying monster. Item graphics are left out
    // and keep the position set above.
    if (engine::crowd::CrowdSimulator* crowd = mgr.Host().Crowd(); crowd && !isItemEnemy) {
        agent.sid = unit->sid;
        Vector2 p = unit->goPosition;
        if (agent.Drive(*crowd, dt, p)) unit->SetPosition(p);
    }
    engine::Tweens* tweens = TweensOf(*unit);
    PushObject(*unit, !(tweens && tweens->IsPlaying(squashTween)));
}

// Only appearType 4 with a valid skill looks for a caster. If the skill has none or the caster is
// no longer found, the position is chosen without one.
Vector2 EnemyInstance::AppearPosition(UnitManager& mgr, const UnitInstanceParam& param, const UnitConfigInfo& row) {
    UnitHost& host = mgr.Host();
    std::optional<Vector2> caster;
    if (row.appearType == 4 && param.skillGuid >= 0)
        if (int32_t id = host.CreatingSkillCaster(param.skillGuid); id != 0)
            if (UnitInstance* c = mgr.GetUnitByGuid(id)) caster = c->goPosition;
    return BattleUtils::GetEnemyAppearPosition(row, host.EnemySpawnView(), mgr.Rng(), caster);
}

void EnemyInstance::StartSkill(UnitManager& mgr) {
    if (UnitInstance* unit = mgr.Get(w.unit)) mgr.Host().StartSkill(*unit);
}

}  // namespace horde::battle
