/*
 * Drives one bullet from placement to removal. InitCallback resets the phase state, picks the
 * start point, enters the grid and starts the look; Tick then advances the life until AfterDeath
 * pays out and gives the wrapper back. The numbers of a life sit in the UnitInstance, while the
 * wrapper keeps presentation handles, wall cooldowns and the phase in bulletState; the handle
 * w.unit joins the two. Tick does nothing until InitCallback has set isInitFinish. Effect objects
 * come through a load callback, which has to prove that it still belongs to the same life before
 * it touches the bullet.
 */
#include "battle/units/BulletInstance.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "battle/CellGridManager.h"
#include "battle/units/BattleUtils.h"
#include "battle/units/SkeletalAnimUtils.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "battle/units/UnitInstance.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

namespace BU = BattleUtils;
using engine::Vector2;

namespace {

// Seconds for which one axis ignores the border after a bounce. A bullet still past the edge on
// the next tick would otherwise be reflected again, back outward.
constexpr float kBorderCooldown = 0.5f;
// Draw orders of a bullet's own renderers: the monsters' shots over the hero's.
constexpr int kMyBulletOrder = 4;
constexpr int kOtherBulletOrder = 5;

// The skill that fired a bullet, and its caster. The caster can be null while the skill is known,
// so the two need separate tests.
struct Creator {
    ConfigRef<SkillConfigInfo> skill;
    UnitInstance* caster = nullptr;
};

// A failed lookup clears the skill and never asks for the caster. A non-null caster therefore
// implies a non-null skill, and callers may test the caster alone.
Creator FindCreator(UnitManager& mgr, const UnitInstance& unit) {
    Creator c;
    UnitHost& host = mgr.Host();
    if (!host.CreatingSkill(unit.unitInstanceParam.skillGuid, c.skill) || !c.skill) {
        c.skill = nullptr;
        return c;
    }
    c.caster = mgr.GetUnitByGuid(host.CreatingSkillCaster(unit.unitInstanceParam.skillGuid));
    return c;
}

bool IsMy(const UnitInstance& unit) { return unit.Group == static_cast<int32_t>(UnitGroup::My); }

// The opponents of a bullet for the random and nearest targets.
const UnitManager::HandleList* Opponents(UnitManager& mgr, const UnitInstance& unit) {
    return mgr.GetUnitByType(IsMy(unit) ? UnitType::Enemy : UnitType::Player);
}

}  // namespace

// For the hero's side the bullet's own duration rate and the hero's are added as percentages, not
// multiplied: a row life of 4 with rates 20 and 30 gives 4 * 1.5 = 6. Other groups get the row
// value as it is.
float BulletInstance::GetLifeTime(UnitManager& mgr, const UnitInstance& unit) {
    if (!unit.unitConfigInfo) return 0;
    float life = unit.unitConfigInfo->lifeTime;
    if (!IsMy(unit)) return life;
    const UnitInstance* hero = mgr.PlayerUnitInstance();
    float rate = unit.curDurationRate + (hero ? hero->curDurationRate : 0.0f);
    return life * (1 + rate / 100);
}

// Here the hero's range rate counts alone; the bullet's own is left out. A row distance of 10 with
// a hero rate of 25 gives 12.5.
float BulletInstance::GetMaxDistance(UnitManager& mgr, const UnitInstance& unit) {
    if (!unit.unitConfigInfo) return 0;
    float distance = unit.unitConfigInfo->distance;
    if (!IsMy(unit)) return distance;
    const UnitInstance* hero = mgr.PlayerUnitInstance();
    return distance * (1 + (hero ? hero->curRangeAddRate : 0.0f) / 100);
}

// Works in two stages. The skill's target type may return a point outright, or only prepare the
// unit and leave the point to the row's appear type further down. Not a pure query: target type 4
// writes the unit's direction and type 5 its orbit angle. With no creating skill the answer is the
// player's position, and the row's appear rule is not consulted.
Vector2 BulletInstance::GetBulletAppearPosition(UnitManager& mgr, UnitInstance& unit) {
    const Vector2 P = mgr.GetPlayerPosition();
    if (!unit.unitConfigInfo) return P;
    Creator c = FindCreator(mgr, unit);
    if (!c.skill) return P;
    const SkillConfigInfo& skill = *c.skill;
    const UnitInstanceParam& param = unit.unitInstanceParam;
    const Vector2 forward = mgr.Host().HeroForwardNormalized();
    switch (skill.targetType) {
        case 4:
            if (c.caster && !skill.targetParam1.empty()) {
                // Even indices fly along the hero's facing and odd ones against it. Without a
                // targetParam2 the direction is still kept, and the row's appear rule picks the
                // point.
                unit.normalized = param.skillUnitIndex % 2 == 0 ? forward : Vector2{-forward.x, -forward.y};
                if (!skill.targetParam2.empty()) return P + unit.normalized * skill.targetParam2[0];
            }
            break;
        case 5:
            // Spreads the units of one cast evenly round the circle, with indices counted from 1:
            // for 4 units, index 3 gets 90 * 2 = 180 degrees. The movement of action type 9 goes
            // on from this angle.
            if (!skill.effectParam2.empty() && skill.effectParam2[0] != 0)  // an orbit of 0 units has no spacing
                unit.rotationAngle = 360.0f / static_cast<float>(skill.effectParam2[0]) *
                                     static_cast<float>(param.skillUnitIndex - 1);
            break;
        case 9:
            if (c.caster && !skill.targetParam1.empty() && !skill.targetParam2.empty()) {
                // flipFace carries the sign, so the offset mirrors with the facing, and the values
                // 1 and 2 of targetParam1 take opposite sides. With an offset of 3, flipFace -1
                // and value 1, the bullet starts 3 to the left of the player.
                float off = skill.targetParam2[0] * static_cast<float>(param.flipFace);
                if (skill.targetParam1[0] == 1) return {P.x + off, P.y};
                if (skill.targetParam1[0] == 2) return {P.x - off, P.y};
            }
            break;
        case 10:
            if (!skill.targetParam1.empty()) {
                const UnitManager::HandleList* list = Opponents(mgr, unit);
                if (c.caster && skill.targetParam1[0] == 1) {
                    const UnitInstance* nearest = nullptr;
                    float best = std::numeric_limits<float>::infinity();
                    // Handles that no longer resolve are skipped. When nothing is left the result
                    // is the zero vector, without falling back to the row's rule.
                    if (list)
                        for (UnitHandle h : *list)
                            if (const UnitInstance* u = mgr.Get(h)) {
                                float d = BU::SqrDistance(c.caster->goPosition, u->goPosition);
                                if (d < best) {
                                    best = d;
                                    nearest = u;
                                }
                            }
                    return nearest ? nearest->goPosition : Vector2{};
                }
                if (list) {
                    // Counts first and then walks to the chosen one, which avoids building a list
                    // of candidates. Both passes must use the same filter, or the pick would land
                    // on the wrong unit. With 3 on screen and a pick of 1, the second one found is
                    // returned. With none on screen the row's appear rule decides.
                    int count = 0;
                    for (UnitHandle h : *list)
                        if (const UnitInstance* u = mgr.Get(h); u && mgr.Host().IsInScreen(u->goPosition)) ++count;
                    if (count > 0) {
                        int pick = mgr.Rng().Range(0, count);
                        for (UnitHandle h : *list)
                            if (const UnitInstance* u = mgr.Get(h); u && mgr.Host().IsInScreen(u->goPosition))
                                if (pick-- == 0) return u->goPosition;
                    }
                }
            }
            break;
        default: break;
    }
    const UnitConfigInfo& row = *unit.unitConfigInfo;
    // For the appear types below, a1 is the distance from the anchor and a2 the angle in degrees.
    const float a1 = row.appearParam1, a2 = row.appearParam2;
    switch (row.appearType) {
        case 2: return P + BU::CalculateActionNormalized(a2) * a1;
        case 3:
            if (c.caster) {
                // Mirrors the angle about the zero direction when the caster's x scale is
                // positive: 30 becomes 330.
                float a = c.caster->goScale.x > 0 ? 360 - a2 : a2;
                return c.caster->goPosition + BU::CalculateActionNormalized(a) * a1;
            }
            break;
        // The angle is counted from the hero's facing, so the start point turns with the hero.
        case 5: return P + BU::CalculateActionNormalized(BU::ClockwiseAngle(forward) + a2) * a1;
        default: break;
    }
    return c.caster ? c.caster->goPosition : P;
}

// Leaves the loaded effect objects and the request ids alone: the next life of a pooled bullet
// shows the same objects again instead of loading them anew.
void BulletInstance::ResetData() {
    wallCollisionCdX = wallCollisionCdY = 0;
    bulletState = 0;
    preTime = 0;
    hasPre = hasEnd = false;
}

void BulletInstance::TakePresentation(engine::GameObject& object, bool mine) {
    // A pooled bullet that comes back with the same object keeps what was collected before, so the
    // searches below are not repeated on each placement.
    if (presentationOf.Get() == &object) return;
    presentationOf = &object;
    const int order = mine ? kMyBulletOrder : kOtherBulletOrder;
    UnitInstance::TrySetSpriteRendererSortingOrder(&object, order);
    UnitInstance::TrySetParticleSystemSortingOrder(&object, order);
    UnitInstance::TrySetSkeletonRendererSortingOrder(&object, order);
    // Taken before any lead-in or ending object is put under the bullet: those keep their own.
    std::vector<engine::ParticleSystem*> particles;
    object.GetComponentsInChildren(particles, true);
    bulletParticleSystems.assign(particles.begin(), particles.end());
    std::vector<engine::TrailRenderer*> trails;
    object.GetComponentsInChildren(trails, true);
    trailRenderers.assign(trails.begin(), trails.end());
    FA1 = object.GetComponent<FramesAnimation>();
    engine::SkeletonAnimation* skel = object.GetComponentInChildren<engine::SkeletonAnimation>(true);
    skeleton = skel;
    // The search can return a skeleton whose object is switched off; it is switched on here,
    // before StartPresentation plays "run" on it.
    if (skel && !skel->gameObject()->activeSelf()) skel->gameObject()->SetActive(true);
}

void BulletInstance::StartPresentation() {
    // The object may come from the pool: the old life's trail points and particles would draw a
    // streak from where it died to where it now starts.
    for (const auto& h : trailRenderers)
        if (engine::TrailRenderer* t = h.Get()) t->Clear();
    for (size_t i = 0; i < bulletParticleSystems.size(); ++i) {
        engine::ParticleSystem* p = bulletParticleSystems[i].Get();
        if (!p) continue;
        p->Stop(true);
        // As a freshly shown object: systems that play on their own start again, the first one
        // only once a lead-in is over.
        if (p->playOnAwake && !(i == 0 && bulletState == 1)) p->Play();
    }
    if (FramesAnimation* fa = FA1.Get()) fa->AnimPlay(true, 0, 0);
    if (engine::SkeletonAnimation* s = skeleton.Get(); s && SkeletalAnimUtils::HasAnimation(s, "run"))
        SkeletalAnimUtils::Play(s, 0, "run", true);
}

void BulletInstance::SetFirstParticlesPlaying(bool playing) {
    engine::ParticleSystem* p = bulletParticleSystems.empty() ? nullptr : bulletParticleSystems.front().Get();
    if (!p) return;
    if (playing) p->Play();
    else p->Stop();
}

void BulletInstance::ShowEffect(engine::GameObject& effect) {
    effect.SetActive(true);
    // A pooled bullet shows the same effect object again: its particles start over, as a fresh
    // one's would, instead of going on from (or staying stopped at) the last life's end.
    effectScratch_.clear();
    effect.GetComponentsInChildren(effectScratch_, true);
    for (engine::ParticleSystem* p : effectScratch_) {
        p->Stop(true);
        if (p->playOnAwake) p->Play();
    }
}

// Goes through handles, so a renderer that is already gone is skipped.
void BulletInstance::DropPresentation() {
    for (const auto& h : trailRenderers)
        if (engine::TrailRenderer* t = h.Get()) t->Clear();
    for (const auto& h : bulletParticleSystems)
        if (engine::ParticleSystem* p = h.Get()) p->Stop(true);
}

// The order of steps matters. The look is taken before effects are attached, the position is set
// before direction and movement data are calculated, and the grid is entered after both.
// isInitFinish comes near the end and opens the bullet to Tick.
void BulletInstance::InitCallback(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || !unit->unitConfigInfo) return;
    ResetData();
    if (engine::GameObject* object = unit->UnitSceneObject.Get()) TakePresentation(*object, IsMy(*unit));
    unit->SetPosition(GetBulletAppearPosition(mgr, *unit));
    unit->goEulerAngles.x = unit->goEulerAngles.y = 0;
    unit->CalculateNormalizedByTarget();
    unit->CalculateMoveDependentData();
    if (engine::GameObject* object = unit->UnitSceneObject.Get()) {
        object->SetName(std::to_string(unit->Guid));
        if (engine::Transform* root = mgr.Host().BulletRoot(); root && object->transform()->parent() != root)
            object->transform()->SetParent(root, false);
    }
    // The registration follows the placed position, wherever the bullet was entered at creation:
    // a bullet whose object came late must not stay behind in the catch-all cell.
    unit->InitCellGridIndex();
    if (CellGridManager* grid = mgr.Host().Grid()) grid->SetCellGridBullet(*unit);
    const UnitConfigInfo& row = *unit->unitConfigInfo;
    hasPre = !row.preResPath.empty();
    if (hasPre) {
        // The phase is set before the effect is requested, because the load callback reads
        // bulletState to decide whether the effect shows. StartPresentation reads it too, to hold
        // back the first particle system.
        bulletState = 1;
        preTime = 0;
        SetUpEffect(mgr, *unit, true);
    }
    hasEnd = !row.endResPath.empty();
    // The ending effect is requested at placement, long before its phase, so that it can be ready
    // and hidden when the ending begins.
    if (hasEnd) SetUpEffect(mgr, *unit, false);
    unit->isInitFinish = true;
    unit->SetTransform();
    StartPresentation();
}

// Each numeric limit counts only when its row value is above 0, so 0 means no limit. Life and
// distance end the bullet on reaching the limit, penetrations and bounces only on passing it: with
// penetrate 2 the bullet dies when its count reaches 3. A bullet without a row counts as dead, so
// Tick removes it.
bool BulletInstance::IsDead(UnitManager& mgr, const UnitInstance& unit) {
    if (!unit.unitConfigInfo) return true;
    const UnitConfigInfo& row = *unit.unitConfigInfo;
    if (row.lifeTime > 0 && unit.curLifeTime >= GetLifeTime(mgr, unit)) return true;
    if (row.distance > 0 && unit.curMoveDistance >= GetMaxDistance(mgr, unit)) return true;
    if (row.penetrate > 0 && unit.curPenetrateTime > row.penetrate) return true;
    if (row.rebound > 0 && unit.curReboundTime > row.rebound) return true;
    if (row.disappear && !mgr.Host().IsInScreen(unit.goPosition)) return true;
    if (row.hpAddition > 0 && unit.curHp <= 0) return true;
    return false;
}

void BulletInstance::UpdateCell(UnitManager& mgr, UnitInstance& unit) {
    // The cell follows the collider's position, which can differ from the object's.
    colliderPos = unit.ColliderPosition();
    if (CellGridManager* grid = mgr.Host().Grid())
        unit.cellGridIndex = grid->UpdateBulletCell(unit.Handle().index, unit.Guid, IsMy(unit), unit.cellGridIndex,
                                                    colliderPos.x, colliderPos.y);
    unit.aroundSize = CellGridManager::GetAroundGridSize(unit.GetOverSize());
}

// Each action type works out `next` from the old position, and the shared last line applies it. A
// case that leaves `next` alone keeps the bullet where it is.
void BulletInstance::ActionMove(UnitManager& mgr, UnitInstance& unit, float dt) {
    if (!unit.unitConfigInfo) return;
    const UnitConfigInfo& row = *unit.unitConfigInfo;
    const float s = unit.GetSpeed();
    const Vector2 old = unit.goPosition;
    unit.UpdateMoveForward();
    const float p1 = row.actionParam1, p2 = row.actionParam2;
    Creator c = FindCreator(mgr, unit);
    Vector2 next = old;
    switch (row.actionType) {
        case 7: {
            // A bullet with a known skill follows that skill's caster and does not switch to the
            // player when the caster is gone: it then stays put. The player is the anchor only
            // when no skill is found.
            UnitInstance* anchor = c.skill ? c.caster : mgr.PlayerUnitInstance();
            float ax = std::fabs(unit.goScale.x);
            if (anchor) {
                next = anchor->goPosition + unit.deltaPos;
                // Built from the absolute value, so repeating it each tick sets the facing rather
                // than toggling it.
                unit.goScale.x = anchor->IsFlip ? ax : -ax;
            } else {
                unit.goScale.x = -ax;
            }
            break;
        }
        case 9: {
            // The sign of p2 picks the turning direction. s is taken as degrees per tick, and the
            // wrap keeps the angle from growing over a long life.
            if (p2 <= 0) {
                unit.rotationAngle += s;
                if (unit.rotationAngle > 360) unit.rotationAngle -= 360;
            } else {
                unit.rotationAngle -= s;
                if (unit.rotationAngle < -360) unit.rotationAngle += 360;
            }
            // The range rate widens the orbit as a percentage: p1 of 3 with a rate of 50 gives a
            // radius of 4.5 round the player's current position.
            next = mgr.GetPlayerPosition() +
                   BU::CalculateActionNormalized(unit.rotationAngle) * (p1 * (100 + unit.curRangeAddRate) / 100);
            break;
        }
        case 10: {
            if (c.skill && !c.skill->targetParam1.empty() &&
                (c.skill->targetParam1[0] == 1 || c.skill->targetParam1[0] == 2)) {
                // A row speed of 0 would divide by zero: the shot then does not bend downward.
                float k = row.speed != 0 ? s / row.speed : 0.0f;
                float flip = static_cast<float>(unit.unitInstanceParam.flipFace);
                // Bends the direction sideways and down, then normalizes it, so the bend changes
                // the heading and not the speed. With s 6, a row speed of 4, p2 of 2 and dt 0.1, k
                // is 1.5 and n.y drops by 0.3 before normalizing.
                Vector2 n = unit.normalized;
                n.x += (c.skill->targetParam1[0] == 1 ? flip : -flip) * dt;
                n.y -= k * p2 * dt;
                unit.normalized = BU::SafeNormalize(n);
            }
            // Sideways motion uses the row's speed scaled by p1, vertical motion the current
            // speed, so acceleration stretches the path vertically.
            next.x += row.speed * dt * unit.normalized.x * p1;
            next.y += s * dt * unit.normalized.y;
            break;
        }
        case 12: {
            // A spiral: p2 above 1 reverses the turn, and p1 above 1 shrinks the radius instead of
            // growing it. The radius changes by 5 units a second, so half a second adds or removes
            // 2.5.
            unit.rotationAngle += p2 > 1 ? -s : s;
            unit.radiusIncrease += p1 > 1 ? -5 * dt : 5 * dt;
            if (unit.rotationAngle > 360) unit.rotationAngle = 0;
            Vector2 d = BU::CalculateActionNormalized(unit.rotationAngle);
            if (c.skill) next = mgr.GetPlayerPosition() + d * unit.radiusIncrease;
            unit.SetEulerAngles(d);
            break;
        }
        case 14: {
            // Leaves without moving. Tick acts on isDeath at its next call; the remaining steps of
            // the current one still run.
            if (unit.curMoveTime > unit.moveTime) {
                unit.isDeath = true;
                return;
            }
            // An arc without a duration is already at its end.
            float t = unit.moveTime > 0 ? unit.curMoveTime / unit.moveTime : 1.0f;
            float f = std::fmin(std::fmax(t, 0.0f), 1.0f);
            Vector2 travel = unit.targetPos - unit.startPos;
            next = unit.startPos + travel * f;
            // A parabola over t that is 0 at both ends and 1 in the middle; at t = 0.25 it is 1 -
            // 4 * 0.0625 = 0.75. The bulge peaks at one unit whatever the distance, odd and even
            // indices bow to opposite sides, and it is added to the axis with less travel so that
            // it stands out from the path.
            float b = (1 - 4 * (t - 0.5f) * (t - 0.5f)) * (unit.unitInstanceParam.skillUnitIndex % 2 != 0 ? 1.0f : -1.0f);
            if (std::fabs(travel.x) > std::fabs(travel.y)) next.y += b;
            else next.x += b;
            // The heading comes from the step actually taken, so the bullet points along the curve
            // and not straight at the target.
            Vector2 d = BU::Towards(old, next);
            unit.normalized = d;
            unit.SetEulerAngles(d);
            unit.curMoveTime += dt;
            break;
        }
        default:
            // A zero direction would give no meaningful angle, so the bullet keeps its rotation
            // and place.
            if (unit.normalized.x != 0 || unit.normalized.y != 0) {
                unit.SetEulerAngles(unit.normalized);
                next = old + unit.normalized * (s * dt);
            }
            break;
    }
    // Distance counts only when SetPosition reports success, and is measured to the position then
    // held. It covers orbits and followed casters too, so these also use up the range that IsDead
    // checks.
    if (unit.SetPosition(next)) unit.curMoveDistance += BU::Distance(old, unit.goPosition);
}

void BulletInstance::ScreenBorderRebound(UnitManager& mgr, UnitInstance& unit) {
    if (!unit.unitConfigInfo || !unit.unitConfigInfo->isScreenBorderRebound) return;
    const Vector2 half = mgr.Host().ViewHalfSize();
    // Written as negated comparisons so that a NaN view size is rejected along with zero and
    // negative ones.
    if (!(half.x > 0) || !(half.y > 0)) return;
    const Vector2 C = mgr.Host().CameraRigPosition();
    const Vector2 p = unit.goPosition;
    Vector2 wall{};
    if (wallCollisionCdX <= 0) {
        if (p.x >= C.x + half.x) wall = {-1, 0};
        else if (p.x <= C.x - half.x) wall = {1, 0};
        if (wall.x != 0) wallCollisionCdX = kBorderCooldown;
    }
    if (wallCollisionCdY <= 0) {
        Vector2 wy{};
        if (p.y >= C.y + half.y) wy = {0, -1};
        else if (p.y <= C.y - half.y) wy = {0, 1};
        if (wy.y != 0) {
            wall = wy;
            wallCollisionCdY = kBorderCooldown;
        }
    }
    if (wall.x == 0 && wall.y == 0) return;
    Vector2 n = unit.normalized;
    // `wall` is the normal pointing back into the view, and this is a mirror reflection about it.
    // A direction of (0.6, 0.8) at the right edge, normal (-1, 0), has dot -0.6 and becomes (-0.6,
    // 0.8).
    float dot = wall.x * n.x + wall.y * n.y;
    unit.normalized = BU::SafeNormalize(n - wall * (2 * dot));
}

void BulletInstance::SetUpEffect(UnitManager& mgr, UnitInstance& unit, bool leadIn) {
    engine::Handle<engine::GameObject>& slot = leadIn ? goPre : goEnd;
    if (engine::GameObject* effect = slot.Get()) {
        if (leadIn) ShowEffect(*effect);
        else effect->SetActive(false);
        return;
    }
    // Remembers which life asked, so one life sends a single request per effect while its load is
    // pending.
    int32_t& asked = leadIn ? preRequestGuid : endRequestGuid;
    if (asked == unit.Guid) return;  // this life's load is on its way
    asked = unit.Guid;
    const UnitConfigInfo& row = *unit.unitConfigInfo;
    const std::string address = UnitManager::GetResourcePath(leadIn ? row.preResPath : row.endResPath, UnitType::Bullet);
    // The callback may run after this bullet has gone, so it captures copies and a handle, never
    // the unit, the row or this wrapper.
    const std::weak_ptr<bool> alive = mgr.AliveToken();
    const uint64_t epoch = mgr.Host().Epoch();
    const UnitHandle h = w.unit;
    const int32_t id = unit.Guid;
    UnitManager* units = &mgr;
    mgr.Host().GetAsset(address, [=](std::shared_ptr<engine::TemplateAsset> asset) {
        // The token is tested before `units` is used, since the manager itself may be gone. The
        // epoch then turns away answers that belong to an earlier one.
        if (alive.expired() || units->Host().Epoch() != epoch) return;
        BulletInstance* self = units->BulletOf(h);
        UnitInstance* bullet = units->Get(h);
        // The bullet this was asked for is gone (dead, pooled or reused): drop the answer.
        if (!self || !bullet || bullet->Guid != id) return;
        int32_t& pending = leadIn ? self->preRequestGuid : self->endRequestGuid;
        if (pending == id) pending = 0;
        engine::Handle<engine::GameObject>& target = leadIn ? self->goPre : self->goEnd;
        engine::GameObject* parent = bullet->UnitSceneObject.Get();
        // A missing asset leaves the effect away; the timeline runs on without it.
        if (!asset || self->w.destroyed || bullet->isDeath || !parent || target.Get()) return;
        engine::GameObject* effect = asset->Instantiate(parent->transform(), false);
        if (!effect) return;
        engine::Transform* t = effect->transform();
        t->SetLocalPosition({0, 0, 0});
        t->SetLocalEulerAngles({0, 0, 0});
        t->SetLocalScale({1, 1, 1});
        // Order 6 lies above both bullet orders, 4 and 5, so the lead-in covers the bullet. The
        // ending effect keeps the order it came with.
        if (leadIn) UnitInstance::TrySetParticleSystemSortingOrder(effect, 6);
        // An answer that comes after its phase began or ended shows what the phase shows now.
        effect->SetActive(leadIn ? self->bulletState == 1 : self->bulletState == 2);
        target = effect;
    });
}

void BulletInstance::UpdateAnimState(UnitManager& mgr, UnitInstance& unit, float dt) {
    preTime += dt;
    const UnitConfigInfo& row = *unit.unitConfigInfo;
    if (bulletState == 1 && hasPre && preTime >= row.prePlayTime) {
        bulletState = 0;
        SetFirstParticlesPlaying(true);
    }
    // The ending starts once the time left is no more than endPlayTime: with a life of 3 and an
    // endPlayTime of 0.5 it begins at 2.5. It waits for the lead-in to finish, though both changes
    // can happen in one call. State 2 lasts until the next placement resets it.
    if (bulletState == 0 && hasEnd && row.endPlayTime >= GetLifeTime(mgr, unit) - unit.curLifeTime) {
        bulletState = 2;
        SetFirstParticlesPlaying(false);
        if (engine::GameObject* effect = goEnd.Get()) ShowEffect(*effect);
    }
}

void BulletInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || w.objectReleased || !unit->isInitFinish) return;
    // Death is judged first, on the counters the previous tick left, so a bullet that has used up
    // a limit neither moves nor attacks again.
    if (!unit->isDeath && IsDead(mgr, *unit)) unit->isDeath = true;
    if (unit->isDeath) {
        // isAfterDeath keeps drops and rewards from being paid twice if the dead bullet is ticked
        // again.
        if (!unit->isAfterDeath) AfterDeath(mgr, *unit);
        return;
    }
    UpdateCell(mgr, *unit);
    unit->UpdateAccelerationSpeed(dt);
    ActionMove(mgr, *unit, dt);
    unit->UpdateDamageInterval(dt);
    // Comes after the move, so the border test sees the new position; the reflected direction
    // steers the next tick's move.
    ScreenBorderRebound(mgr, *unit);
    if (wallCollisionCdX > 0) wallCollisionCdX -= dt;
    if (wallCollisionCdY > 0) wallCollisionCdY -= dt;
    unit->UpdateAttack();
    UpdateAnimState(mgr, *unit, dt);
    unit->UpdateLifeTime(dt);
    unit->SetTransform();
    // The row is present here: IsDead reports a missing one as death, and that path has already
    // returned.
    const UnitConfigInfo& row = *unit->unitConfigInfo;
    if (row.rotationSpeed > 0) {
        // The row's speed is divided over 60 ticks: 120 turns the bullet 2 degrees per tick. A
        // non-finite angle falls back to 0 instead of staying in the rotation for good.
        float z = std::fmod(unit->goEulerAngles.z + row.rotationSpeed / 60, 360.0f);
        unit->goEulerAngles = {0, 0, std::isfinite(z) ? z : 0.0f};
    }
    if (unit->unitInstanceParam.flipFace == -1) unit->goScale.x = -std::fabs(unit->goScale.x);
    else if (unit->unitInstanceParam.flipFace == 1) unit->goScale.x = std::fabs(unit->goScale.x);
}

void BulletInstance::AfterDeath(UnitManager& mgr, UnitInstance& unit) {
    unit.isAfterDeath = true;
    // All that is needed later is copied before the drops are made: CreateInstance can grow the
    // arena and leave `unit` dangling. The host hears of the death first, while the reference
    // still holds.
    const Vector2 at = unit.goPosition;
    const int32_t group = unit.Group, origin = unit.unitInstanceParam.originSkillGroupId;
    const ConfigRef<UnitConfigInfo> row = unit.unitConfigInfo;
    const UnitHandle self = w.unit;
    mgr.Host().UnitDied(unit);
    if (row)
        for (int32_t templateId : row->dropItemEntity) {
            UnitInstanceParam drop;
            drop.templateId = templateId;
            drop.group = group;
            drop.originSkillGroupId = origin;
            drop.appearPos = {at.x, at.y, 0};
            mgr.CreateInstance(drop);
        }
    if (row) mgr.PayReward(*row);
    // Creating drops may have grown the arena; find this wrapper again through its handle.
    if (BulletInstance* me = mgr.BulletOf(self)) mgr.DestroyBulletInstance(*me);
}

}  // namespace horde::battle
