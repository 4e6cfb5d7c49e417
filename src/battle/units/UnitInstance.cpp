/*
 * Holds the numbers of one battle unit and turns them into an object on screen. InitInstance
 * stores the spawn parameters and config row first, because hit points, attack and size are
 * derived from them, and ResetData wipes the per-life state. The direction methods then write
 * normalized, targetPos or startPos, the speed methods combine the row with bonuses of the unit
 * and its skill's caster, and SetTransform carries the result to the scene object and the crowd
 * agent. Tables, skills, hero and randomness are reached through mgr_ and its host, so most
 * methods return early or answer 0 without a manager.
 */
#include "battle/units/UnitInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "battle/CellGridManager.h"
#include "battle/units/BattleUtils.h"
#include "battle/units/UnitHost.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "foundation/Log.h"

namespace horde::battle {

using engine::Vector2;
using GameFramework::Log;
namespace BU = BattleUtils;

namespace {

// ceil to an int32, saturating; a NaN (a broken row or passive) reads as 0 rather than as the
// undefined result of converting it.
int32_t CeilToInt(double v) {
    if (std::isnan(v)) return 0;
    v = std::ceil(v);
    // The limits are tested after rounding up, so 2147483646.5 becomes exactly the maximum and is
    // caught here before the cast.
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

Vector2 Neg(Vector2 v) { return {-v.x, -v.y}; }

}  // namespace

bool UnitInstance::IsHero() const { return Type() == UnitType::Player; }

// A NaN or infinite point is refused and the last good position stays. The return value tells the
// caller whether the move was taken.
bool UnitInstance::SetPosition(Vector2 p) {
    if (!BU::IsFinite(p)) return false;
    goPosition = p;
    return true;
}

// Returns false when there is no manager or no row for the template. By then the parameters and
// Guid are already stored, but group, hit points, attack and size are not touched.
bool UnitInstance::InitInstance(const UnitInstanceParam& param, int32_t guid) {
    unitInstanceParam = param;
    Guid = guid;
    unitConfigInfo = mgr_ ? mgr_->Host().GetUnitConfigInfo(param.templateId) : nullptr;
    if (!unitConfigInfo) {
        Log::Error("Entity表未找到 id = {0} 的配置", param.templateId);
        return false;
    }
    // Group must be set before InitSize, which reads it to decide whether the hero's range bonus
    // applies.
    Group = param.group;
    InitHp();
    InitAttack();
    initSize = InitSize();
    return true;
}

// Clears what belongs to one life. Hit points, attack, the config row and the position are left
// alone; InitInstance rewrites the first three. The collider shape also stays, since InitCollider
// destroys the components it was read from.
void UnitInstance::ResetData() {
    curLifeTime = 0;
    curMoveDistance = 0;
    curReboundTime = 0;
    curPenetrateTime = 0;
    curStiffness = 0;
    curRepel = 0;
    accelerationSpeed = 0;
    accelerationTime = 0;
    initSize = 0;
    moveTime = 0;
    curMoveTime = 0;
    rotationAngle = 0;
    radiusIncrease = 0;
    isDeath = false;
    isDeathCount = false;
    IsFlip = false;
    IsChangeDirection = false;
    isImmuneInjury = false;
    isInitFinish = false;
    isAfterDeath = false;
    // -1 means no grid cell yet; InitCellGridIndex replaces it.
    cellGridIndex = -1;
    normalized = startPos = targetPos = deltaPos = {};
    curShieldDic.Clear();
    attackDic.Clear();
    fromAttackDic.Clear();
    damageIntervalDic.Clear();
    unitInstanceParam = {};
    state = UnitInstanceState::Init;
}

// --- hit points and attack ------------------------------------------------------------------------------

int32_t UnitInstance::GetMaxHp() const {
    if (!mgr_ || !unitConfigInfo) return 0;
    UnitHost& host = mgr_->Host();
    double base = IsHero() ? static_cast<double>(host.BaseHp())
                           : static_cast<double>(host.GameLevelHp() * unitConfigInfo->hpAddition);
    return CeilToInt(curHpLimitAdd + base * (1 + curHpLimitAddRate / 100.0f));
}

// The hero resumes with its archived hit points when the battle has archives. A negative
// archivedHp counts as nothing saved, whereas 0 is taken as a real value.
void UnitInstance::InitHp() {
    curHp = GetMaxHp();
    if (IsHero() && mgr_ && mgr_->Host().HasArchives() && archivedHp >= 0) curHp = archivedHp;
}

// A unit not made by a skill, or whose skill can't be found, gets the neutral factor 1, so its
// attack is unscaled.
float UnitInstance::GetParentDamageFactor() const {
    ConfigRef<SkillConfigInfo> skill;
    if (mgr_ && unitInstanceParam.skillGuid > 0 && mgr_->Host().CreatingSkill(unitInstanceParam.skillGuid, skill) && skill)
        return skill->damageFactor;
    return 1.0f;
}

float UnitInstance::GetBaseAttack() const {
    if (!mgr_ || !unitConfigInfo) return 0;
    UnitHost& host = mgr_->Host();
    if (IsHero()) return static_cast<float>(host.BaseAttack());
    return unitConfigInfo->attackAddition * host.GameLevelAttack();
}

int32_t UnitInstance::GetAttackType1() const {
    float b = GetBaseAttack();
    // The flat bonus is added before the skill's factor, so the factor scales it too: base 100,
    // rate 25, flat 3 and factor 1.5 give (125 + 3) * 1.5 = 192.
    return CeilToInt(GetParentDamageFactor() * (b * (1 + curAttackAddRate / 100.0f) + static_cast<float>(curAttackAdd)));
}

// Takes the caster's current attack, with the caster's own bonuses already in it, times the
// skill's factor, rounded up: 101 * 1.5 = 151.5 gives 152. The answer is 0 when the skill or its
// caster can't be found.
int32_t UnitInstance::CalculateParentAttack() const {
    if (!mgr_) return 0;
    ConfigRef<SkillConfigInfo> skill;
    if (!mgr_->Host().CreatingSkill(unitInstanceParam.skillGuid, skill) || !skill) return 0;
    UnitInstance* caster = mgr_->GetUnitByGuid(mgr_->Host().CreatingSkillCaster(unitInstanceParam.skillGuid));
    if (!caster) return 0;
    return CeilToInt(static_cast<double>(skill->damageFactor) * caster->curAttack);
}

// The row's attackType picks the source: 1 the unit's own base and bonuses, 2 and 3 the caster, 4
// a copy of the hero's attack. With another type, or type 4 and no hero, curAttack keeps its
// earlier value.
void UnitInstance::InitAttack() {
    if (!unitConfigInfo) return;
    switch (unitConfigInfo->attackType) {
        case 1: curAttack = GetAttackType1(); break;
        case 2:
        case 3: curAttack = CalculateParentAttack(); break;
        case 4:
            if (UnitInstance* hero = mgr_ ? mgr_->PlayerUnitInstance() : nullptr) curAttack = hero->curAttack;
            break;
        default: break;
    }
}

// Recomputes only types 1 and 3, so they follow later changes of the bonuses or the caster. Types
// 2 and 4 keep the value InitAttack gave them.
void UnitInstance::UpdateAttack() {
    if (!unitConfigInfo) return;
    if (unitConfigInfo->attackType == 1) curAttack = GetAttackType1();
    else if (unitConfigInfo->attackType == 3) curAttack = CalculateParentAttack();
}

void UnitInstance::AddHpTriggerSkill(int32_t amount) {
    // Overflow healing comes with the unit's skills (effect type 37); without the skill manager's
    // skill lists there is nothing to trigger.
    (void)amount;
}

void UnitInstance::AddHp(int32_t amount) {
    AddHpTriggerSkill(amount);
    // The sum is made in 64 bits, since a large heal on top of large hit points could overflow an
    // int32. It is then cut to the current maximum, which also pulls down hit points that stood
    // above it: 90 + 30 with a maximum of 100 gives 100.
    int64_t hp = static_cast<int64_t>(curHp) + amount;
    int64_t max = GetMaxHp();
    curHp = static_cast<int32_t>(std::clamp<int64_t>(std::min(hp, max), std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    if (HasObject() && mgr_) mgr_->Host().ShowHeal(*this, amount);
}

// --- size, shape, grid ------------------------------------------------------------------------------------

float UnitInstance::InitSize() const {
    if (!unitConfigInfo) return 0;
    float size = unitConfigInfo->size;
    // Units on the hero's side grow with the hero's range bonus, the hero itself excepted: size 2
    // at a rate of 50 becomes 3. Without a hero the rate is 0.
    if (Group == static_cast<int32_t>(UnitGroup::My) && !IsHero()) {
        UnitInstance* hero = mgr_ ? mgr_->PlayerUnitInstance() : nullptr;
        float rate = hero ? hero->curRangeAddRate : 0.0f;
        size *= 1 + rate / 100.0f;
    }
    return size;
}

// Copies the shape into plain fields, then removes the components. With both kinds present the
// circle's offset replaces the box's, which fits GetOverSize preferring the circle.
void UnitInstance::InitCollider() {
    engine::GameObject* object = UnitSceneObject.Get();
    if (!object) return;
    auto* box = object->GetComponent<engine::BoxCollider2D>();
    auto* circle = object->GetComponent<engine::CircleCollider2D>();
    if (box) {
        colliderOffset = box->offset;
        boxColliderSize = box->size;
    }
    if (circle) {
        colliderOffset = circle->offset;
        circleColliderRadius = circle->radius;
    }
    // Units run no engine physics: the shapes are data, read once.
    if (engine::World* world = object->world()) {
        if (box) world->Destroy(box);
        if (circle) world->Destroy(circle);
    }
}

// One extent for the whole shape, with the offset added because the shape may sit off the unit's
// centre. A circle of radius 0.5 with offset (0.2, 0.1) at scale 2 gives (1 + 0.2) * 2 = 2.4. A
// box of (1, 2) with offset (0.5, 0.25) at the same scale gives max(1.5, 2.25) * 2 = 4.5. The y
// scale is applied to both axes.
float UnitInstance::GetOverSize() const {
    float scaleY = goScale.y;
    if (circleColliderRadius > 0)
        return (2 * circleColliderRadius + std::max(std::fabs(colliderOffset.x), std::fabs(colliderOffset.y))) * scaleY;
    return std::max(boxColliderSize.x + std::fabs(colliderOffset.x), boxColliderSize.y + std::fabs(colliderOffset.y)) * scaleY;
}

Vector2 UnitInstance::ColliderPosition() const {
    return {goPosition.x + colliderOffset.x * goScale.x, goPosition.y + colliderOffset.y * goScale.y};
}

// The cell is chosen by the collider's centre, not the unit's position, so offset, scale and
// position must be set before this call. Without a grid the index is unchanged.
void UnitInstance::InitCellGridIndex() {
    CellGridManager* grid = mgr_ ? mgr_->Host().Grid() : nullptr;
    if (!grid) return;
    Vector2 p = ColliderPosition();
    cellGridIndex = grid->GetCellGridIndexByPosition(-1, p.x, p.y);
}

// --- direction and speed ------------------------------------------------------------------------------------

void UnitInstance::CalculateNormalizedByTarget() {
    if (!mgr_) return;
    UnitHost& host = mgr_->Host();
    ConfigRef<SkillConfigInfo> skill;
    if (!host.CreatingSkill(unitInstanceParam.skillGuid, skill) || !skill) return;
    Vector2 forward = host.HeroForwardNormalized();
    switch (skill->targetType) {
        case 1: {
            UnitType opponents = Group == static_cast<int32_t>(UnitGroup::My) ? UnitType::Enemy : UnitType::Player;
            const UnitManager::HandleList* list = mgr_->GetUnitByType(opponents);
            const UnitInstance* nearest = nullptr;
            float best = std::numeric_limits<float>::infinity();
            if (list)
                for (UnitHandle h : *list)
                    if (const UnitInstance* u = mgr_->Get(h)) {
                        // Squared distances are enough to find the nearest. A NaN distance fails
                        // the comparison, so such a unit is never chosen.
                        float d = BU::SqrDistance(goPosition, u->goPosition);
                        if (d < best) {
                            best = d;
                            nearest = u;
                        }
                    }
            // With no opponent, or one at exactly the same point, there is no direction to aim in,
            // so the hero's heading is used.
            if (!nearest || !(best > 0)) normalized = forward;
            else normalized = BU::Towards(goPosition, nearest->goPosition, 0.0f);
            break;
        }
        case 3: normalized = forward; break;
        case 4:
            // Needs a known caster and a non-empty targetParam1. Units with an even index go along
            // the hero's heading, odd ones the opposite way.
            if (host.CreatingSkillCaster(unitInstanceParam.skillGuid) != 0 && !skill->targetParam1.empty())
                normalized = unitInstanceParam.skillUnitIndex % 2 == 0 ? forward : Neg(forward);
            break;
        case 6: normalized = BU::CalculateActionNormalized(mgr_->Rng().Range(0.0f, 360.0f)); break;
        case 8: {
            if (skill->effectParam2.empty() || skill->effectParam2[0] == 0) break;  // no fan of 0 units
            float n = static_cast<float>(skill->effectParam2[0]);
            float start = skill->targetParam1.empty() ? 0.0f : static_cast<float>(skill->targetParam1[0]);
            float sign = !skill->targetParam2.empty() && skill->targetParam2[0] == 2 ? -1.0f : 1.0f;
            float index = static_cast<float>(unitInstanceParam.skillUnitIndex - 1);
            // Spreads n units evenly over a full circle, counting from index 1, which gets the
            // start angle itself. With n = 4, start 90 and targetParam2 starting with 2
            // (reversed), index 3 gets 90 + 90 * -1 * 2 = -90 degrees.
            normalized = BU::CalculateActionNormalized(start + 360.0f / n * sign * index);
            break;
        }
        case 11: {
            // Around another skill's units: each listed skill of the caster that has units aims
            // at a random point near its first unit; the last such skill wins. Rare (and never in
            // a hit pass's scratch), so its lists are its own.
            UnitSkillHooks* skills = host.Skills();
            const int32_t caster = host.CreatingSkillCaster(unitInstanceParam.skillGuid);
            if (!skills || caster == 0 || skill->targetParam1.empty()) break;
            std::vector<HitSkill> held;
            skills->GetInstancesByUnitGuid(caster, held);
            UnitManager::HandleList units;
            const float radius = skill->targetParam2.empty() ? 0.0f : skill->targetParam2[0];
            for (const HitSkill& s : held) {
                if (!s.config || std::find(skill->targetParam1.begin(), skill->targetParam1.end(), s.config->id) ==
                                     skill->targetParam1.end())
                    continue;
                mgr_->GetUnitBySkillGuid(s.guid, units);
                const UnitInstance* first = units.empty() ? nullptr : mgr_->Get(units.front());
                if (!first) continue;
                const float angle = mgr_->Rng().Range(0.0f, 360.0f);
                // A missing, negative or non-finite radius gives 0, which aims exactly at the
                // unit. Drawing the distance evenly makes points near the centre denser than those
                // at the rim.
                const float r = std::isfinite(radius) && radius > 0 ? mgr_->Rng().Range(0.0f, radius) : 0.0f;
                targetPos = first->goPosition + BU::CalculateActionNormalized(angle) * r;
            }
            break;
        }
        default: break;
    }
}

// Within 3 units of the hero the target is the hero's own position. Farther away it is a random
// point around the hero, at most actionParam1 from it.
void UnitInstance::CaculateActionType4() {
    if (!mgr_ || !unitConfigInfo) return;
    Vector2 hero = mgr_->GetPlayerPosition();
    if (BU::Distance(goPosition, hero) < 3) {
        targetPos = hero;
        return;
    }
    engine::Random& rng = mgr_->Rng();
    Vector2 d = BU::CalculateActionNormalized(rng.Range(0.0f, 360.0f));
    targetPos = hero + d * rng.Range(0.0f, unitConfigInfo->actionParam1);
}

// Picks a random point in the ring between actionParam1 and actionParam2 around the world origin,
// not around the hero. The angle here is in radians, unlike in CaculateActionType4.
void UnitInstance::CaculateActionType5() {
    if (!mgr_ || !unitConfigInfo) return;
    engine::Random& rng = mgr_->Rng();
    Vector2 d = BU::CalculateActionNormalizedRadians(rng.Range(0.0f, 2.0f * 3.14159265358979f));
    targetPos = d * rng.Range(unitConfigInfo->actionParam1, unitConfigInfo->actionParam2);
}

// Prepares the movement data of the row's actionType. The meaning of actionParam1 and actionParam2
// changes with the type: an angle, a distance or a switch. Types not handled here keep their data.
void UnitInstance::CalculateMoveDependentData() {
    if (!mgr_ || !unitConfigInfo) return;
    UnitHost& host = mgr_->Host();
    float p1 = unitConfigInfo->actionParam1;
    float p2 = unitConfigInfo->actionParam2;
    Vector2 forward = host.HeroForwardNormalized();
    auto caster = [&]() -> UnitInstance* {
        return mgr_->GetUnitByGuid(host.CreatingSkillCaster(unitInstanceParam.skillGuid));
    };
    switch (unitConfigInfo->actionType) {
        // Aims at the hero's position at this moment only; type 1 in UpdateMoveForward aims anew
        // on each call.
        case 2: normalized = BU::Towards(goPosition, mgr_->GetPlayerPosition()); break;
        case 3: normalized = BU::CalculateActionNormalized(p1); break;
        case 4: CaculateActionType4(); break;
        case 5: CaculateActionType5(); break;
        case 6: normalized = BU::CalculateActionNormalized(mgr_->Rng().Range(0.0f, 360.0f)); break;
        case 7:
            normalized = BU::CalculateActionNormalized(p2);
            // A fixed offset: actionParam2 is its angle and actionParam1 its length.
            deltaPos = normalized * p1;
            break;
        case 10: {
            ConfigRef<SkillConfigInfo> skill;
            if (host.CreatingSkill(unitInstanceParam.skillGuid, skill) && skill && !skill->targetParam1.empty()) {
                // Mirrors the angle with flipFace, and once more when the skill's first parameter
                // is 2. With actionParam1 = 30 and flipFace = -1, parameter 1 gives -30 degrees
                // and parameter 2 gives 30.
                float flip = static_cast<float>(unitInstanceParam.flipFace);
                if (skill->targetParam1[0] == 1) normalized = BU::CalculateActionNormalized(p1 * flip);
                else if (skill->targetParam1[0] == 2) normalized = BU::CalculateActionNormalized(p1 * -flip);
            }
            break;
        }
        case 11: normalized = p1 == 1 ? forward : Neg(forward); break;
        case 13: normalized = BU::CalculateActionNormalized(BU::ClockwiseAngle(forward) + p1); break;
        case 14:
            if (UnitInstance* c = caster()) {
                // Restarts a move of 0.5 from the caster's position. If the caster is gone, the
                // timers and startPos stay as they were.
                moveTime = 0.5f;
                curMoveTime = 0;
                startPos = c->goPosition;
            }
            break;
        case 15:
            if (UnitInstance* c = caster()) {
                // The unit is turned to the caster's direction before its own is computed, so it
                // faces the caster's way while moving at an angle of actionParam1 to it.
                SetEulerAngles(c->normalized);
                normalized = BU::CalculateActionNormalized(BU::ClockwiseAngle(c->normalized) + p1);
            }
            break;
        default: break;
    }
}

// Corrects the direction while the unit moves. Action types 4 and 5 rely on the targetPos that
// CalculateMoveDependentData chose before.
void UnitInstance::UpdateMoveForward() {
    if (!mgr_ || !unitConfigInfo) return;
    switch (unitConfigInfo->actionType) {
        case 1: normalized = BU::Towards(goPosition, mgr_->GetPlayerPosition()); break;
        case 4:
        case 5:
            // On arrival a new target must be picked before aiming, since a target at the unit's
            // own position gives no usable direction.
            if (BU::Distance(goPosition, targetPos) <= 0.01f) {
                if (unitConfigInfo->actionType == 4) CaculateActionType4();
                else CaculateActionType5();
            }
            normalized = BU::Towards(goPosition, targetPos);
            break;
        case 11:
            // The travelled distance stays above the limit after the turn, so IsChangeDirection is
            // needed to stop the unit from reversing on each later call. ResetData allows the turn
            // again.
            if (curMoveDistance >= unitConfigInfo->actionParam2 && !IsChangeDirection) {
                IsChangeDirection = true;
                normalized = Neg(normalized);
            }
            break;
        default: break;
    }
}

// Flat bonuses are added as they are, while the caster's and the unit's own rates are summed
// before scaling the row's speed. With speed 4, both rates 25 and flat parts of 1, 0.5 and 0.5,
// the result is 2 + 4 * 150 / 100 = 8. A frozen unit gets 0 whatever its bonuses, and a missing
// skill or caster adds nothing.
float UnitInstance::GetRealSpeed() const {
    if (!mgr_ || !unitConfigInfo) return 0;
    UnitHost& host = mgr_->Host();
    if (host.HasSkillEffect(*this, 17)) return 0;
    float c = 0, cr = 0;
    ConfigRef<SkillConfigInfo> skill;
    if (host.CreatingSkill(unitInstanceParam.skillGuid, skill) && skill)
        if (UnitInstance* caster = mgr_->GetUnitByGuid(host.CreatingSkillCaster(unitInstanceParam.skillGuid))) {
            c = caster->curAddChildSpeed;
            cr = caster->curAddChildSpeedRate;
        }
    return accelerationSpeed + c + curAddSelfSpeed + unitConfigInfo->speed * (cr + curAddSelfSpeedRate + 100) / 100;
}

// A freeze by the hero stops enemies as a group, and either the player's flag or the host's answer
// is enough. Other units are slowed only by their own state in GetRealSpeed.
float UnitInstance::GetSpeed() const {
    if (Type() == UnitType::Enemy && mgr_) {
        const PlayerInstance* player = mgr_->Player();
        if ((player && player->hasFrozenSkill) || mgr_->Host().HeroHasFrozenSkill()) return 0;
    }
    return GetRealSpeed();
}

void UnitInstance::UpdateAccelerationSpeed(float dt) {
    if (!unitConfigInfo) return;
    const UnitConfigInfo& row = *unitConfigInfo;
    float t = accelerationTime;
    if (t >= row.accelerationEndTime) {
        // A looping row starts its cycle again in this same step, including the wait until
        // accelerationStartTime. With start 1, end 3 and acceleration 2, the bonus climbs to about
        // 4 and then falls back to 0.
        if (row.isLoopAcceleration) {
            t = 0;
            accelerationTime = 0;
        }
        accelerationSpeed = 0;
    }
    if (t >= row.accelerationStartTime) accelerationSpeed += row.acceleration * dt;
    accelerationTime = t + dt;
}

// Counts the timers down and drops the expired ones in one pass, keeping the order of the rest.
// With dt 0.25, remaining times 0.5, 0.25 and 1 become 0.25 and 0.75. The write index never passes
// the read index, so no unread entry is overwritten.
void UnitInstance::UpdateDamageInterval(float dt) {
    auto& entries = damageIntervalDic.Entries();
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].second -= dt;
        if (entries[i].second > 0) entries[kept++] = entries[i];
    }
    entries.resize(kept);
}

// --- presentation ---------------------------------------------------------------------------------------------

void UnitInstance::SetEulerAngles(Vector2 direction) {
    // Bullets that spin or have a locked facing keep their angle; turning them to the direction of
    // travel would undo that.
    if (unitConfigInfo && Type() == UnitType::Bullet && (unitConfigInfo->rotationSpeed > 0 || unitConfigInfo->isLockToward))
        return;
    goEulerAngles = {0, 0, BU::EulerZForDirection(direction)};
}

// Writes the unit's state to its scene object, skipping scale, angles or position that are not
// finite, so the object keeps its last good values. The hero's position is pushed to its crowd
// agent, while an enemy's is pulled from its agent.
void UnitInstance::SetTransform() {
    engine::GameObject* object = UnitSceneObject.Get();
    if (!object) return;
    engine::Transform* t = object->transform();
    auto finite3 = [](engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (finite3(goScale)) t->SetLocalScale(goScale);
    if (finite3(goEulerAngles)) t->SetEulerAngles(goEulerAngles);
    engine::crowd::CrowdSimulator* crowd = mgr_ ? mgr_->Host().Crowd() : nullptr;
    UnitType type = Type();
    if (type == UnitType::Player) {
        if (crowd && crowd->IsValid(sid)) crowd->SetAgentPosition(sid, goPosition);  // refuses non-finite
    } else if (type == UnitType::Enemy && crowd && crowd->IsValid(sid)) {
        // The agent moves enemies: hand it the wish, read where it has put the unit.
        float speed = GetSpeed();
        Vector2 wish = normalized * speed;
        // A non-finite speed is not handed over, so the agent keeps its earlier wish. A maximum
        // can't be negative, hence the floor of 0.
        if (std::isfinite(speed)) {
            crowd->SetAgentMaxSpeed(sid, std::max(speed, 0.0f));
            crowd->SetAgentPrefVelocity(sid, wish);
        }
        // Must come before the object is placed below, or the object would show the enemy's old
        // position.
        SetPosition(crowd->GetAgentPosition(sid));
    }
    if (BU::IsFinite(goPosition)) t->SetPosition({goPosition.x, goPosition.y, 0});
}

// Gives the particle systems found under the object one shared order, which replaces any
// differences between their own orders. A null object is ignored, as in the two methods below.
void UnitInstance::TrySetParticleSystemSortingOrder(engine::GameObject* object, int order) {
    if (!object) return;
    std::vector<engine::ParticleSystem*> found;
    object->GetComponentsInChildren(found, true);
    for (engine::ParticleSystem* p : found) p->sortingOrder = order;
}

void UnitInstance::TrySetSpriteRendererSortingOrder(engine::GameObject* object, int order) {
    if (!object) return;
    std::vector<engine::SpriteRenderer*> found;
    object->GetComponentsInChildren(found, true);
    for (engine::SpriteRenderer* r : found) r->sortingOrder = order;
}

void UnitInstance::TrySetSkeletonRendererSortingOrder(engine::GameObject* object, int order) {
    if (!object) return;
    // A skeleton is drawn by the renderer on its own object.
    std::vector<engine::SkeletonAnimation*> found;
    object->GetComponentsInChildren(found, true);
    // A skeleton whose object has no renderer is skipped.
    for (engine::SkeletonAnimation* s : found)
        if (engine::Renderer* r = s->gameObject()->GetComponent<engine::Renderer>()) r->sortingOrder = order;
}

}  // namespace horde::battle
