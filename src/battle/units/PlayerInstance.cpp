/*
 * Drives the hero from the arrival of its object to death and revival. OnObjectArrived places the
 * object, requests the attachments and grants skills before it reports the hero ready; Tick does
 * nothing until Place has set isInitFinish. Each living frame runs the timers, cell lookup, attack
 * and cool-downs, then PlayerMove, which settles position, facing, arrow and animation. Hit
 * points, position and death flags sit in the manager's UnitInstance, found through w.unit, while
 * this class keeps handles to scene objects that may be empty at any time.
 */
#include "battle/units/PlayerInstance.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "battle/CellGridManager.h"
#include "battle/units/BattleUtils.h"
#include "battle/units/HeroHost.h"
#include "battle/units/HeroMovement.h"
#include "battle/units/SkeletalAnimUtils.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::battle {

using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
namespace BU = BattleUtils;

namespace {

constexpr const char* kGuideName = "Hero_Normalized_Guide";
constexpr const char* kHitName = "Hero_Hit";
constexpr const char* kBloodName = "Hero_Blood";
// Orders around the guide at 10: a right-hand weapon draws over it, a left-hand one under it, and
// the hit effect over all three.
constexpr int kWeaponOrderRight = 11, kWeaponOrderLeft = 9, kGuideOrder = 10, kHitOrder = 15;
constexpr float kWeaponScale = 1.5f;
constexpr float kBloodScale = 6.25f;
constexpr Vector3 kBloodPosition{-0.08f, -2.74f, -1.0f};
constexpr float kNearItem = 2.0f;
constexpr float kItemRecoil = 0.3f;

// Fills in the first "{0}" only; a format without one comes back unchanged.
std::string Address(std::string_view format, std::string_view name) {
    std::string out(format);
    size_t at = out.find("{0}");
    if (at != std::string::npos) out.replace(at, 3, name);
    return out;
}

// Places an attachment under `parent` with the given local scale, at `position`, unturned.
void Attach(GameObject& object, Transform* parent, Vector3 scale, Vector3 position = {}) {
    Transform* t = object.transform();
    t->SetParent(parent, false);
    t->SetLocalScale(scale);
    t->SetLocalPosition(position);
    t->SetLocalEulerAngles({});
}

int64_t TotalShield(const UnitInstance& unit) {
    int64_t sum = 0;
    for (const auto& [group, amount] : unit.curShieldDic) sum += amount;
    return sum;
}

// Accepts null and leaves an object without a world alone, so callers need no test of their own.
void DestroyObject(GameObject* object) {
    if (object)
        if (engine::World* world = object->world()) world->Destroy(object);
}

}  // namespace

// --- arrival -------------------------------------------------------------------------------------------

void PlayerInstance::OnObjectArrived(UnitManager& mgr, GameObject& object) {
    // A second arrival, or one whose record is gone, destroys the incoming object, so the hero
    // already in place is kept and no stray copy stays behind.
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || unit->HasObject()) {
        DestroyObject(&object);
        return;
    }
    // Stored before the attachments are requested, because LoadAttachment drops its answer while
    // HasObject is false.
    unit->UnitSceneObject = &object;
    Place(mgr, *unit, object);
    mgr.InitPlayerData();
    LoadAttachments(mgr, *unit);
    StartSkills(mgr, *unit);
    GameFramework::Log::Info("hero {0} placed at (0, 0)", unit->Guid);
    // Comes last, so the battle hears of a hero that is placed and has its skills; attachments may
    // still be loading.
    mgr.Host().InitFinish();
}

void PlayerInstance::Place(UnitManager& mgr, UnitInstance& unit, GameObject& object) {
    UnitHost& host = mgr.Host();
    HeroHost& hero = mgr.Hero();
    unit.goPosition = {0, 0};
    unit.goEulerAngles = {0, 0, unit.goEulerAngles.z};
    // A size that is not finite becomes 0 and gives a zero scale, which the hit effect's inverse
    // scale below has to allow for.
    float s = std::isfinite(unit.initSize) ? unit.initSize : 0.0f;
    unit.goScale = {s, s, s};

    // The hero's agent makes the monsters flow around it.
    if (engine::crowd::CrowdSimulator* crowd = host.Crowd()) {
        // An agent that is still valid is reused, so placing the hero does not add a second one;
        // the radius is set in both cases.
        if (!crowd->IsValid(unit.sid)) unit.sid = crowd->AddAgent(unit.goPosition);
        crowd->SetAgentRadius(unit.sid, kAgentRadius);
    }

    object.SetName(std::to_string(unit.Guid));
    Transform* t = object.transform();
    t->SetParent(host.MainRoot(), false);
    if (!object.activeSelf()) object.SetActive(true);
    unit.SetTransform();
    // Written after SetTransform, so the z of 0 is the one that stands.
    t->SetPosition({unit.goPosition.x, unit.goPosition.y, 0});

    // Without a skeleton these handles stay empty and the hero still works. Without a
    // "BoneFollower" child the weapon has no parent and its copy is destroyed on arrival.
    // curAnimState is not touched here, so the first PlayerMove still makes its own animation
    // request.
    if (engine::SkeletonAnimation* skel = object.GetComponentInChildren<engine::SkeletonAnimation>(true)) {
        skeleton = skel;
        skeletonTrans = skel->transform();
        SkeletalAnimUtils::Play(skel, 0, "idle", true);
        if (Transform* follower = skel->transform()->Find("BoneFollower")) boneFollower = follower;
    }
    unit.InitCollider();

    if (host.HasArchives())
        if (const HeroSave* save = hero.SavedHero()) {
            // Restores how many draws were already used, so Tick hands out only the rest: 2 used
            // of a total of 3 leaves one.
            curReRandomCount = save->curReRandomCount;
            curFreeRandomCount = save->curFreeRandomCount;
        }

    // The camera rig rides on the hero from here on, where it stands now.
    if (Transform* rig = hero.CameraParentTransform()) rig->SetParent(t, true);

    unit.InitCellGridIndex();

    // Holds free draws back for the first second; setting isInitFinish last then opens Tick to a
    // fully placed hero.
    showFreeWaitTime = kFreeDrawDelay;
    unit.isInitFinish = true;
}

// Three cases: the skill editor grants nothing, a battle with archives restores only the saved ids
// (none without a save), and a fresh battle runs StartSkill and then adds the default list.
void PlayerInstance::StartSkills(UnitManager& mgr, UnitInstance& unit) {
    HeroHost& hero = mgr.Hero();
    if (hero.IsSkillEditor()) return;
    if (mgr.Host().HasArchives()) {
        if (const HeroSave* save = hero.SavedHero())
            for (int32_t id : save->skillIds) hero.SetOrAddSkillInstance(unit.Guid, id, 0);
        return;
    }
    mgr.Host().StartSkill(unit);
    for (int32_t id : hero.DefaultSkillList()) hero.SetOrAddSkillInstance(unit.Guid, id, 0);
}

void PlayerInstance::LoadAttachment(UnitManager& mgr, const UnitInstance& unit, std::string address,
                                    std::function<void(PlayerInstance&, UnitInstance&, GameObject&)> place) {
    // The answer may come frames later: it is dropped for a manager that is gone, a battle that
    // ended or restarted, and a hero record that is no longer this hero.
    std::weak_ptr<bool> alive = mgr.AliveToken();
    // The callback takes the manager as a plain pointer and the hero as handle and id, not `this`,
    // so it has to look up the current PlayerInstance again through the manager.
    UnitManager* owner = &mgr;
    uint64_t epoch = mgr.Host().Epoch();
    UnitHandle h = unit.Handle();
    int32_t id = unit.Guid;
    mgr.Host().GetAsset(address, [alive, owner, epoch, h, id, place = std::move(place)](
                                     std::shared_ptr<engine::TemplateAsset> asset) {
        // The token is tested first: `owner` may be read only while the manager lives.
        if (alive.expired() || !asset || owner->Host().Epoch() != epoch) return;
        UnitInstance* target = owner->Get(h);
        PlayerInstance* player = owner->Player();
        if (!target || target->Guid != id || !player || player->w.unit != h || !target->HasObject()) return;
        // Instantiated after all checks, so a dropped answer leaves no object in the scene.
        if (GameObject* copy = asset->Instantiate(nullptr)) place(*player, *target, *copy);
    });
}

void PlayerInstance::LoadAttachments(UnitManager& mgr, UnitInstance& unit) {
    HeroHost& hero = mgr.Hero();
    std::string weapon = hero.HandEquip();
    if (!weapon.empty()) {
        // Read now and captured by value, so the draw order follows the hand in use when the load
        // was requested.
        bool right = hero.IsHandRight();
        LoadAttachment(mgr, unit, Address(UnitManager::weaponPath, weapon),
                       [right](PlayerInstance& p, UnitInstance&, GameObject& copy) {
                           Transform* follower = p.boneFollower.Get();
                           if (!follower) {  // nowhere to hang it
                               DestroyObject(&copy);
                               return;
                           }
                           Attach(copy, follower, {kWeaponScale, kWeaponScale, kWeaponScale});
                           UnitInstance::TrySetSpriteRendererSortingOrder(&copy, right ? kWeaponOrderRight : kWeaponOrderLeft);
                       });
    }
    HeroHost* heroHost = &hero;
    // Presence is tested twice for the guide, hit effect and bar: here to skip a needless load,
    // and in the callback because another copy may have arrived meanwhile; the later one is
    // destroyed.
    if (!guideGo.Get())
        LoadAttachment(mgr, unit, Address(UnitManager::otherPath, kGuideName),
                       [heroHost](PlayerInstance& p, UnitInstance&, GameObject& copy) {
                           if (p.guideGo.Get()) return DestroyObject(&copy);
                           // The arrow is parented to the item root, not to the hero's transform;
                           // UpdateArrow gives it a world position and angle.
                           Attach(copy, heroHost->ItemRoot(), {1, 1, 1});
                           UnitInstance::TrySetSpriteRendererSortingOrder(&copy, kGuideOrder);
                           p.guideGo = &copy;
                       });
    if (!hitGo.Get())
        LoadAttachment(mgr, unit, Address(UnitManager::otherPath, kHitName),
                       [](PlayerInstance& p, UnitInstance& u, GameObject& copy) {
                           if (p.hitGo.Get()) return DestroyObject(&copy);
                           // The effect keeps its own size under the scaled hero.
                           float sx = std::fabs(u.goScale.x);
                           // A hero scale of 0.5 gives 2, and the product is 1. The absolute value
                           // keeps a flipped hero from mirroring the effect, and a scale near zero
                           // or not finite falls back to 1 instead of dividing.
                           float inv = std::isfinite(sx) && sx > 1e-6f ? 1.0f / sx : 1.0f;
                           Attach(copy, u.UnitSceneObject.Get()->transform(), {inv, inv, inv});
                           UnitInstance::TrySetParticleSystemSortingOrder(&copy, kHitOrder);
                           // Starts hidden; PlayerHurt or a script shows it through SetHitVisible.
                           copy.SetActive(false);
                           p.hitGo = &copy;
                           p.hitTrans = copy.transform();
                       });
    if (!bloodGo.Get())
        LoadAttachment(mgr, unit, Address(UnitManager::otherPath, kBloodName),
                       [](PlayerInstance& p, UnitInstance& u, GameObject& copy) {
                           if (p.bloodGo.Get()) return DestroyObject(&copy);
                           Attach(copy, u.UnitSceneObject.Get()->transform(), {kBloodScale, kBloodScale, kBloodScale},
                                  kBloodPosition);
                           p.bloodGo = &copy;
                           p.bloodTrans = copy.transform();
                           if (HeroBlood* bar = copy.GetComponent<HeroBlood>()) {
                               p.heroBlood = bar;
                               // Filled at once, since UpdatePlayerUiHp had no bar to write to for
                               // any hit taken while this was loading.
                               bar->RefreshHp(u.curHp, TotalShield(u), u.GetMaxHp());
                           }
                       });
}

// --- per frame -------------------------------------------------------------------------------------------

void PlayerInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || !unit->isInitFinish) return;
    // A bad frame time counts as 0, so timers stand still and never run backwards.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // Catches hit points drained by any path. AfterDeath sets isAfterDeath, so the death is
    // processed once here, and a dead hero neither attacks nor moves.
    if (unit->curHp <= 0) unit->isDeath = true;
    if (unit->isDeath) {
        if (!unit->isAfterDeath) AfterDeath(mgr);
        return;
    }
    // The frame that uses up the delay gives no draw yet. With frames of 0.4 the wait goes 1.0,
    // 0.6, 0.2, -0.2, and the fourth frame makes the first draw.
    if (showFreeWaitTime > 0) {
        showFreeWaitTime -= dt;
    } else {
        showFreeWaitTime = 0;
        // One free draw a frame while any is owed.
        if (curFreeRandomCount < totalFreeRandomCount) {
            ++curFreeRandomCount;
            mgr.Hero().FreeRandomSkill();
        }
    }
    UpdateHitTime(dt);
    // The hero keeps a cell for its neighbour queries but is never registered in one.
    if (CellGridManager* grid = mgr.Host().Grid()) {
        // The cell is looked up anew only when the collider position has left the stored one.
        Vector2 p = unit->ColliderPosition();
        if (!grid->IsInCellGrid(unit->cellGridIndex, p.x, p.y))
            unit->cellGridIndex = grid->GetCellGridIndexByPosition(unit->cellGridIndex, p.x, p.y);
    }
    unit->UpdateAttack();
    unit->UpdateLifeTime(dt);
    unit->UpdateDamageInterval(dt);  // contact-damage cool-downs of the hit model
    // Movement comes last, so the attack and cell lookup above work with the position left by the
    // previous frame.
    PlayerMove(mgr, *unit, dt);
}

// PlayerHurt sets hitTime back to its full 0.5 seconds, so quick hits prolong the effect without
// adding up. While no hit is running this returns early and leaves visibility set by a script
// alone.
void PlayerInstance::UpdateHitTime(float dt) {
    if (!isPlayHurt) return;
    hitTime -= dt;
    if (hitTime <= 0) {
        isPlayHurt = false;
        SetHitVisible(false);
    }
}

float PlayerInstance::GetSpeed(const UnitManager& mgr) const {
    const UnitInstance* unit = mgr.Get(w.unit);
    if (!unit) return 0;
    // A missing config row counts as speed 0; the bonuses still go into HeroSpeed.
    float rowSpeed = unit->unitConfigInfo ? unit->unitConfigInfo->speed : 0.0f;
    return HeroSpeed(unit->accelerationSpeed, unit->curAddSelfSpeed, rowSpeed, unit->curAddSelfSpeedRate);
}

void PlayerInstance::PlayerMove(UnitManager& mgr, UnitInstance& unit, float dt) {
    HeroHost& hero = mgr.Hero();
    Vector2 axes = hero.InputAxes();
    // Each axis is checked on its own, so one bad value counts as no input on that axis and the
    // other still steers.
    float h = std::isfinite(axes.x) ? axes.x : 0.0f;
    float v = std::isfinite(axes.y) ? axes.y : 0.0f;
    Vector2 facing = mgr.Host().HeroForwardNormalized();
    if (!BU::IsFinite(facing)) facing = {};

    // Read before the timer is reduced, so the frame in which the dash runs out is still a dash
    // frame: 0.01 left with a step of 0.02 dashes once more.
    bool dashing = unit.spurtTime > 0;
    if (dashing) unit.spurtTime -= dt;
    HeroStep step;
    step.position = unit.goPosition;
    step.heading = HeroHeading(dashing, facing, h, v);
    step.speed = GetSpeed(mgr);
    step.dt = dt;
    // Set during the boss phase except on level type 3; the arena centre and limits are filled in
    // either way.
    step.inBossArena = hero.IsBossPhase() && hero.LevelType() != 3;
    step.arenaCenter = mgr.bossObstacleCenter;
    step.arenaLimitX = mgr.heroMoveLimitX;
    step.arenaLimitY = mgr.heroMoveLimitY;
    step.bounds = hero.HeroMoveMax();
    Vector2 next = NextHeroPosition(step);
    // Measured from the old position before SetPosition is called, and added only when the move is
    // accepted and the distance is finite, so one bad step cannot spoil the running total.
    float moved = BU::Distance(unit.goPosition, next);
    if (unit.SetPosition(next) && std::isfinite(moved)) unit.curMoveDistance += moved;

    // Facing: the art faces left at a positive x scale. A skeleton on the hero's own object turns
    // through the unit's scale, which SetTransform writes.
    Transform* skel = skeletonTrans.Get();
    GameObject* object = unit.UnitSceneObject.Get();
    if (skel && object && skel == object->transform()) {
        unit.goScale.x = HeroFacingScaleX(h, unit.goScale.x, unit.IsFlip);
        unit.SetTransform();
    } else {
        // A skeleton on a child turns through its own local scale with y and z kept. The unit's
        // scale stays as it was, so the hit effect and bar under the hero are not mirrored.
        unit.SetTransform();
        if (skel) {
            Vector3 s = skel->localScale();
            skel->SetLocalScale({HeroFacingScaleX(h, s.x, unit.IsFlip), s.y, s.z});
        } else {
            // Without a skeleton there is no scale to write, so the result is dropped; the call
            // matters only for the flip flag passed in.
            HeroFacingScaleX(h, 1.0f, unit.IsFlip);
        }
    }

    UpdateArrow(unit, facing);

    // Judged by input alone, so a dash without input counts as standing for both the animation and
    // the timers.
    bool standing = h == 0 && v == 0;
    AnimState motion = standing ? AnimState::Idle : AnimState::Run;
    // Compared before ChangeAnimState stores the new state, so a change is logged once and not
    // every frame; leaving Skill is not logged.
    if (motion != curAnimState && curAnimState != AnimState::Skill)
        GameFramework::Log::Info("hero {0} {1} at ({2}, {3})", unit.Guid, standing ? "stands" : "runs",
                                 unit.goPosition.x, unit.goPosition.y);
    // Each timer clears the other, so the one that is running measures the current unbroken
    // stretch. Both are up to date before TriggerType14And15 receives the hero.
    if (standing) {
        keepMovingTime = 0;
        keepStandingTime += dt;
    } else {
        keepStandingTime = 0;
        keepMovingTime += dt;
    }
    ChangeAnimState(motion);
    hero.TriggerType14And15(*this);
}

void PlayerInstance::UpdateArrow(const UnitInstance& unit, Vector2 facing) {
    GameObject* arrow = guideGo.Get();
    if (!arrow) return;
    Transform* t = arrow->transform();
    // The arrow sits one facing vector ahead: a hero at (2, 3) facing (0, 1) puts it at (2, 4). A
    // result that is not finite leaves the arrow where it was.
    Vector2 at = unit.goPosition + facing;
    if (!BU::IsFinite(at)) return;
    t->SetPosition({at.x, at.y, 0});
    t->SetEulerAngles({0, 0, BU::EulerZForDirection(facing)});
}

// --- animation ---------------------------------------------------------------------------------------------

void PlayerInstance::ChangeAnimState(AnimState state, int32_t n) {
    if (state == curAnimState) return;
    // Stored before anything plays, so the state changes even without a skeleton or with a skill
    // number outside 0 to 4.
    curAnimState = state;
    engine::SkeletonAnimation* s = skeleton.Get();
    switch (state) {
        case AnimState::Run: SkeletalAnimUtils::Play(s, 0, "run", true); break;
        case AnimState::Idle: SkeletalAnimUtils::Play(s, 0, "idle", true); break;
        case AnimState::Skill:
            if (n >= 0 && n <= 4) {
                // Stopping track 1 clears the previous skill, while run or idle continues on track
                // 0. The next PlayerMove requests Run or Idle and so ends the Skill state, which
                // lets another skill request through.
                SkeletalAnimUtils::Stop(s, 1);
                SkeletalAnimUtils::Play(s, 1, "skill" + std::to_string(n), false);
            }
            break;
        case AnimState::None: break;
    }
}

// --- hits ---------------------------------------------------------------------------------------------------

int32_t PlayerInstance::ParseVibratorMillisecond(std::string_view text) {
    // Nine digits at most, so any value that passes fits in 32 bits.
    if (text.empty() || text.size() > 9) return 0;
    int32_t ms = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be consumed: "250" gives 250, but "250ms" gives 0, and so does "6000",
    // which is over the limit.
    if (err != std::errc{} || end != text.data() + text.size()) return 0;
    if (text.front() < '0' || text.front() > '9') return 0;  // no sign
    return ms > 0 && ms <= kMaxVibratorMillisecond ? ms : 0;
}

// Takes no hit points itself: the bar is redrawn from the record, so the damage must already be in
// curHp. A missing table or unusable length skips only the vibration.
void PlayerInstance::PlayerHurt(UnitManager& mgr) {
    const TableManager* tables = mgr.Host().Tables();
    if (int32_t ms = tables ? ParseVibratorMillisecond(tables->vibratorMillisecond) : 0; ms > 0)
        mgr.Hero().SendDataToNative(kVibratorFunc, std::to_string(ms));
    hitTime = kHitShowTime;
    isPlayHurt = true;
    SetHitVisible(true);
    UpdatePlayerUiHp(mgr);
}

void PlayerInstance::UpdatePlayerUiHp(UnitManager& mgr) {
    HeroBlood* bar = heroBlood.Get();
    const UnitInstance* unit = mgr.Get(w.unit);
    if (bar && unit) bar->RefreshHp(unit->curHp, TotalShield(*unit), unit->GetMaxHp());
}

void PlayerInstance::SetHitVisible(bool visible) {
    // Toggles only on a real change; before the effect has loaded the request is ignored.
    if (GameObject* hit = hitGo.Get(); hit && hit->activeSelf() != visible) hit->SetActive(visible);
}

// --- death and revival ------------------------------------------------------------------------------------

bool PlayerInstance::IsDead(const UnitManager& mgr) const {
    const UnitInstance* unit = mgr.Get(w.unit);
    // Hit points are tested too, because they can reach 0 before Tick sets the flag. A missing
    // record answers not dead.
    return unit && (unit->isDeath || unit->curHp <= 0);
}

bool PlayerInstance::CheckPlayerDeath(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || unit->curHp > 0) return false;
    unit->isDeath = true;
    // Handles the death at once instead of at the next Tick, which then finds isAfterDeath set and
    // does not repeat it.
    AfterDeath(mgr);
    return true;
}

void PlayerInstance::AfterDeath(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit) return;
    unit->isAfterDeath = true;
    // A fall during the victory wait: the battle is won and stays so, with no revival to offer.
    if (mgr.Host().IsBattleOver()) return;
    HeroHost& hero = mgr.Hero();
    // Either kind of revival is enough for the offer. Progress is archived before the guide check,
    // so a hero with revivals left who has not passed the guide stage is archived and then falls
    // through to the over state.
    if (hero.RebirthCount() > 0 || hero.AdRebirthCount() > 0) {
        hero.ArchivesProgress();
        if (hero.GetIsPassGuideStage()) {
            hero.ChangeToPauseState();
            hero.OpenResurrectionView();
            return;
        }
    }
    hero.ChangeToOverState(false);
}

bool PlayerInstance::SetHeroRebirth(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || !IsDead(mgr)) return false;
    // Hit points come first and both flags are cleared: at 0 the next Tick would mark the hero
    // dead again, and a leftover isAfterDeath would make Tick skip the next death.
    unit->curHp = unit->GetMaxHp();
    unit->isDeath = false;
    unit->isAfterDeath = false;
    UpdatePlayerUiHp(mgr);
    mgr.KillAllEnemy(true);
    mgr.Hero().SetOrAddSkillInstance(unit->Guid, kRebirthSkillId, 0);
    return true;
}

// --- queries ---------------------------------------------------------------------------------------------------

float PlayerInstance::GetPickUpRange(const UnitManager& mgr) const {
    const UnitInstance* unit = mgr.Get(w.unit);
    if (!unit) return 0;
    float pick = unit->unitConfigInfo ? static_cast<float>(unit->unitConfigInfo->pickRange) : 0.0f;
    // The rate is a percentage of the configured range only, not of the flat bonus: range 2, bonus
    // 1 and rate 50 give 1 + 2 + 1 = 4.
    float range = unit->curAddPickUpRange + pick + unit->curAddPickUpRangeRate * pick / 100;
    return std::isfinite(range) ? range : 0.0f;
}

void PlayerInstance::PickItemByRange(UnitManager& mgr, float range, const std::vector<int32_t>& templateIds) {
    const UnitInstance* hero = mgr.Get(w.unit);
    if (!hero || !std::isfinite(range)) return;
    const UnitManager::HandleList& items = mgr.GetItemInstanceList();
    for (size_t i = 0; i < items.size(); ++i) {
        ItemInstance* item = mgr.ItemOf(items[i]);
        const UnitInstance* u = mgr.Get(items[i]);
        if (!item || !u) continue;
        bool listed = false;
        // An empty id list matches nothing, so no item is marked.
        for (int32_t id : templateIds) listed = listed || id == u->unitInstanceParam.templateId;
        if (!listed) continue;
        float d = BU::Distance(hero->goPosition, u->goPosition);
        // Written as a negation so that a distance that is not a number is skipped as well.
        if (!(d <= range)) continue;
        // Only marks the item and sets its timer: at distance 1.5 it gets 0.3, at distance 3 it
        // gets 0.
        item->isPicking = true;
        item->pickUpTime = d <= kNearItem ? kItemRecoil : 0.0f;
    }
}

}  // namespace horde::battle
