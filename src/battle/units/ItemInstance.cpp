/*
 * Takes a dropped item from placement to pick-up. InitCallback places it once its object is there;
 * after that Tick runs the arrow, the tutorial delay and the pick-up test, and once picking has
 * begun it moves the item until AfterDeath pays out and has the manager destroy it. Asset answers,
 * scripts and skills can all remove the item or move its record, so code that runs after them
 * finds both again through the unit handle instead of keeping pointers.
 */
#include "battle/units/ItemInstance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "battle/TableManager.h"
#include "battle/units/BattleUtils.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::battle {

using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using GameFramework::Log;
namespace BU = BattleUtils;

namespace {

constexpr float kRadToDeg = 57.29578f;

Transform* ItemRoot(UnitManager& mgr) {
    if (Transform* root = mgr.Hero().ItemRoot()) return root;
    return mgr.Host().MainRoot();
}

bool IsBossDrop(const UnitInstance& unit) { return unit.unitInstanceParam.isBossDrop; }

}  // namespace

// --- the rules ----------------------------------------------------------------------------------------

std::string_view ItemInstance::PickEffectName(std::string_view resPath) {
    if (resPath == "item_greencandy100_100") return "Effect_Jingyan_Green";
    if (resPath == "item_bluecandy100_100") return "Effect_Jingyan_Blue";
    if (resPath == "item_goldcandy100_100") return "Effect_Jingyan_Gold";
    return {};
}

// A side counts only with its expected sign: left and bottom below 0, right and top above 0. With
// left at -10 a point at x = -12 moves to -10; with left at 0 it stays at -12.
Vector2 ItemInstance::ClampToBounds(Vector2 p, const HeroMoveBounds& b) {
    const float left = b[0], right = b[1], top = b[2], bottom = b[3];
    if (p.x < left && left < 0) p.x = left;
    if (p.x > right && right > 0) p.x = right;
    if (p.y > top && top > 0) p.y = top;
    if (p.y < bottom && bottom < 0) p.y = bottom;
    return p;
}

Vector2 ItemInstance::PlacePosition(UnitManager& mgr, const UnitInstance& unit) {
    const UnitInstanceParam& param = unit.unitInstanceParam;
    const UnitConfigInfo* row = unit.unitConfigInfo.get();
    const float a1 = row ? row->appearParam1 : 0.0f, a2 = row ? row->appearParam2 : 0.0f;
    const engine::Vector3 ap = param.appearPos;
    Vector2 p;
    // Drops of a picked item carry skillGuid -1, so they take the other branch even when they fall
    // exactly at the origin.
    if (param.skillGuid >= 0 && ap.x == 0 && ap.y == 0 && ap.z == 0) {
        // A skill's item with no position of its own stands off the caster's place at cast time.
        Vector2 offset = BU::CalculateActionNormalized(a1) * a2;
        Vector2 parent;
        // Without a caster's place from the host, the offset counts from the origin.
        p = mgr.Host().CreatingSkillParentPos(param.skillGuid, parent) ? parent + offset : offset;
    } else {
        Vector2 base{ap.x, ap.y};
        if (!BU::IsFinite(base)) base = {};
        const int32_t appearType = row ? row->appearType : 0;
        if (appearType == 3) {
            // On the circle of radius appearParam1 around the base, whereas type 4 lands anywhere
            // within it.
            p = base + BU::CalculateActionNormalized(mgr.Rng().Range(0.0f, 360.0f)) * a1;
        } else if (appearType == 4) {
            // The angle is drawn before the distance; swapping the draws would change where a
            // given seed puts the item.
            Vector2 n = BU::CalculateActionNormalized(mgr.Rng().Range(0.0f, 360.0f));
            p = base + n * mgr.Rng().Range(0.0f, a1);
        } else {
            p = base;
        }
    }
    HeroHost& hero = mgr.Hero();
    if (hero.LevelType() != 1) p = ClampToBounds(p, hero.HeroMoveMax());
    return p;
}

// The arrow keeps 0.5 from the left, right and bottom edges of the view and 3 from the top. With
// the centre at (0, 0), half the view (5, 10) and an item at (20, 0), it stands at (4.5, 0) and
// turns by -90 degrees; an item straight above gives 0.
ItemInstance::BoxGuidePose ItemInstance::BoxGuideAt(Vector2 item, Vector2 center, Vector2 half) {
    // min/max rather than std::clamp: a view narrower than the margins gives an empty range, which
    // must still answer a point.
    BoxGuidePose pose;
    pose.position.x = std::min(std::max(item.x, center.x - half.x + 0.5f), center.x + half.x - 0.5f);
    pose.position.y = std::min(std::max(item.y, center.y - half.y + 0.5f), center.y + half.y - 3.0f);
    // The direction runs from the view's centre, not from the arrow's own place; an item exactly
    // at the centre has none and keeps rotation 0.
    Vector2 u = BU::Towards(center, item);
    if (u == Vector2{}) return pose;
    // Rounding can carry y slightly past 1, where acos would answer NaN.
    float theta = std::acos(std::min(std::max(u.y, -1.0f), 1.0f)) * kRadToDeg;
    pose.rotationZ = u.x > 0 ? -theta : theta;
    return pose;
}

bool ItemInstance::IsShowBoxGuide(const UnitManager& mgr) const {
    const TableManager* tables = mgr.Host().Tables();
    return tables && tables->battleBoxGuide.count(w.templateId) > 0;
}

// --- placement ------------------------------------------------------------------------------------------

void ItemInstance::InitCallback(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    GameObject* object = unit ? unit->UnitSceneObject.Get() : nullptr;
    if (!unit || !object) return;
    UnitInstance::TrySetSpriteRendererSortingOrder(object, 1);
    const UnitConfigInfo* row = unit->unitConfigInfo.get();
    effectName = row ? PickEffectName(row->resPath) : std::string_view{};

    unit->SetPosition(PlacePosition(mgr, *unit));  // a non-finite answer keeps the appear position
    unit->goEulerAngles.x = unit->goEulerAngles.y = 0;
    // A non-finite size becomes scale 0 rather than reaching the transform.
    const float s = std::isfinite(unit->initSize) ? unit->initSize : 0.0f;
    unit->goScale = {s, s, s};
    object->SetName(std::to_string(unit->Guid));
    Transform* t = object->transform();
    Transform* root = ItemRoot(mgr);
    if (t->parent() != root) t->SetParent(root, false);
    if (!object->activeSelf()) object->SetActive(true);
    unit->SetTransform();

    // A boss drop waits its fixed second whatever its row says.
    pickUpWaitTime = IsBossDrop(*unit) ? kBossDropWaitTime : (row ? row->pickWaitTime : 0.0f);
    if (w.templateId == kGuideItemTemplate) {
        isStartGuide = true;
        guideCountDown = kGuideDelay;
    }
    if (IsShowBoxGuide(mgr)) LoadBoxGuide(mgr, *unit);
    // Set last, because Tick leaves the item alone until then.
    unit->isInitFinish = true;
}

void ItemInstance::LoadBoxGuide(UnitManager& mgr, const UnitInstance& unit) {
    if (boxGuideRequested) return;
    // Set before the request and not taken back on failure, so a failed load is not tried again.
    boxGuideRequested = true;
    std::string address(UnitManager::otherPath);
    // The pattern must contain "{0}": without it find answers npos and replace throws
    // std::out_of_range.
    address.replace(address.find("{0}"), 3, kBoxGuideName);
    // The answer may come frames later: it is dropped for a manager that is gone, a battle that
    // moved on, and an item that is gone or lost its object at the battle's end.
    std::weak_ptr<bool> alive = mgr.AliveToken();
    UnitManager* owner = &mgr;
    const uint64_t epoch = mgr.Host().Epoch();
    const UnitHandle self = unit.Handle();
    mgr.Host().GetAsset(address, [alive, owner, epoch, self](std::shared_ptr<engine::TemplateAsset> asset) {
        // The token is tested first, since `owner` may dangle once it has expired.
        if (alive.expired() || !asset || owner->Host().Epoch() != epoch) return;
        ItemInstance* item = owner->ItemOf(self);
        // These tests come before Instantiate, so a dropped answer leaves no copy behind.
        if (!item || item->w.destroyed || item->w.objectReleased || item->goBoxGuide.Get()) return;
        GameObject* copy = asset->Instantiate(nullptr);
        if (!copy) return;
        Transform* t = copy->transform();
        t->SetParent(ItemRoot(*owner), false);
        t->SetLocalScale({kBoxGuideScale, kBoxGuideScale, kBoxGuideScale});
        t->SetLocalPosition({});
        t->SetLocalEulerAngles({});
        item->goBoxGuide = copy;
        item->transBoxGuide = t;
        item->transBoxGuideBg = t->Find("Bg");
    });
}

// --- per frame ---------------------------------------------------------------------------------------------

void ItemInstance::Tick(UnitManager& mgr, float dt) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || w.destroyed || w.objectReleased || !unit->isInitFinish || unit->isAfterDeath) return;
    if (unit->isDeath) {
        // Marked dead by something other than its pick-up: it goes without giving anything.
        mgr.DestroyItemInstance(*this);
        return;
    }
    // After the battle's end just boss drops go on, so they can still reach the hero.
    if (mgr.Host().IsBattleOver() && !IsBossDrop(*unit)) return;
    // A negative step would run the countdowns backwards, and a NaN would stick in them.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const UnitHandle self = w.unit;

    UpdateBoxGuide(mgr, *unit);
    if (isStartGuide) {
        guideCountDown -= dt;
        if (guideCountDown <= 0) {
            // Cleared before the plot is triggered, so the trigger cannot fire a second time.
            isStartGuide = false;
            mgr.Host().TriggerGuidePlot(kGuidePlotId);
            // The scripts may have done anything to the battle meanwhile.
            if (w.destroyed || !(unit = mgr.Get(self))) return;
        }
    }
    // Comes before the hero test, so the life time that CheckPickUp compares is updated even while
    // there is no hero.
    unit->UpdateLifeTime(dt);
    // Nothing comes to a hero that is not there yet.
    const UnitInstance* hero = mgr.PlayerUnitInstance();
    if (!hero) return;
    // The two steps run in this order so that an item picked now starts moving in the same frame,
    // unless it still waits for its effect.
    if (!isPicking) CheckPickUp(mgr, *unit, *hero);
    if (isPicking && !isWaitGoLoadFinish) FlyIn(mgr, *unit, *hero, dt);
}

void ItemInstance::CheckPickUp(UnitManager& mgr, UnitInstance& unit, const UnitInstance& hero) {
    const float d = BU::Distance(unit.goPosition, hero.goPosition);
    const PlayerInstance* player = mgr.Player();
    const bool inRange = player && d <= player->GetPickUpRange(mgr);
    const bool waited = pickUpWaitTime > 0 && unit.curLifeTime >= pickUpWaitTime;
    // The distance alone decides the recoil, whichever condition started the pick-up: at 1.5 the
    // item backs off first, at 5 it flies straight in.
    if (inRange || waited) SetPickUp(mgr, d <= kRecoilRange);
}

void ItemInstance::SetPickUp(UnitManager& mgr, bool recoil) {
    isPicking = true;
    pickUpTime = recoil ? kRecoilTime : 0.0f;
    // Without an effect to fetch the flag stays down and the item moves at once.
    if (effectName.empty() || isWaitGoLoadFinish || pickEffectGo.Get()) return;
    // Raised before the request, because an answer from the pool runs inside the call and lowers
    // it again; raised afterwards, it would hold the item in place for good.
    isWaitGoLoadFinish = true;
    UnitManager* owner = &mgr;
    const UnitHandle self = w.unit;
    const std::string_view name = effectName;
    // Answered at once from the pool, later from the asset; the manager drops answers of a battle
    // that moved on. An effect for an item that went meanwhile goes back to the pool.
    mgr.GetPickItemEffect(name, [owner, self, name](GameObject* effect) {
        ItemInstance* item = owner->ItemOf(self);
        UnitInstance* unit = owner->Get(self);
        // DestroyInstance lowers isWaitGoLoadFinish, so an answer that comes after it is turned
        // away here as well.
        if (!item || !unit || item->w.destroyed || item->w.objectReleased || !item->isWaitGoLoadFinish ||
            item->pickEffectGo.Get()) {
            owner->RecyclePickItemEffect(name, effect);
            return;
        }
        item->pickEffectGo = effect;
        effect->transform()->SetPosition({unit->goPosition.x, unit->goPosition.y, 0});
        effect->SetActive(true);
        item->isWaitGoLoadFinish = false;
    });
}

// Moves the item by one frame in one of three phases: backing away while recoil time is left,
// being picked once close enough, or else flying in with growing speed.
void ItemInstance::FlyIn(UnitManager& mgr, UnitInstance& unit, const UnitInstance& hero, float dt) {
    const Vector2 to = hero.goPosition - unit.goPosition;
    const float c = to.Magnitude();
    const Vector2 v = BU::Towards(unit.goPosition, hero.goPosition);
    float speed = unit.unitConfigInfo ? unit.unitConfigInfo->speed : 0.0f;
    if (!std::isfinite(speed)) speed = 0;
    if (pickUpTime > 0) {
        // The push weakens as the recoil runs out: with speed 10, dt 0.02 and 0.3 seconds left the
        // item backs off by 0.03, with 0.1 left by 0.01.
        unit.SetPosition(unit.goPosition - v * (speed * dt * pickUpTime * 0.5f));
        pickUpTime -= dt;
        pickUpSpeedRate = 0;
    } else if (c < kPickedDistance) {
        unit.isDeath = true;
        // Nothing may touch `unit` after this call: the drops can move the record it refers to,
        // and the item itself is destroyed.
        AfterDeath(mgr);
        return;
    } else {
        // Full speed is reached after 0.25 seconds; at dt 0.05 the factor goes 0.2, 0.4, 0.6, 0.8,
        // 1.
        if (pickUpSpeedRate < 1) pickUpSpeedRate = std::min(pickUpSpeedRate + kSpeedRampPerSecond * dt, 1.0f);
        // Never past the hero: a huge speed lands it on the hero instead of overshooting for ever.
        const float step = std::min(speed * dt * pickUpSpeedRate, c);
        unit.SetPosition(unit.goPosition + v * step);
    }
    unit.SetTransform();
    if (GameObject* effect = pickEffectGo.Get())
        effect->transform()->SetPosition({unit.goPosition.x, unit.goPosition.y, 0});
}

void ItemInstance::UpdateBoxGuide(UnitManager& mgr, const UnitInstance& unit) {
    GameObject* arrow = goBoxGuide.Get();
    Transform* t = transBoxGuide.Get();
    if (!arrow || !t) return;
    UnitHost& host = mgr.Host();
    const bool offScreen = !host.IsInScreen(unit.goPosition);
    // Switched just on a change, since this runs every frame.
    if (arrow->activeSelf() != offScreen) arrow->SetActive(offScreen);
    if (!offScreen) return;
    const BoxGuidePose pose = BoxGuideAt(unit.goPosition, host.CameraRigPosition(), host.ViewHalfSize());
    // A pose that is not finite leaves the arrow where it last stood.
    if (!BU::IsFinite(pose.position) || !std::isfinite(pose.rotationZ)) return;
    boxGuidePos = {pose.position.x, pose.position.y, 0};
    boxGuideEulerAngles = {0, 0, pose.rotationZ};
    t->SetPosition(boxGuidePos);
    // Just the "Bg" part turns; the rest of the arrow stays upright.
    if (Transform* bg = transBoxGuideBg.Get()) bg->SetEulerAngles(boxGuideEulerAngles);
}

// --- picked and gone -----------------------------------------------------------------------------------------

void ItemInstance::AfterDeath(UnitManager& mgr) {
    UnitInstance* unit = mgr.Get(w.unit);
    if (!unit || unit->isAfterDeath) return;
    // Set before the skills run, so a call that comes back here through them returns at once and
    // nothing is paid twice.
    unit->isAfterDeath = true;
    unit->isDeath = true;
    UnitHost& host = mgr.Host();
    // Copy what the drops need: creating units may grow the storage the record lives in.
    const ConfigRef<UnitConfigInfo> row = unit->unitConfigInfo;
    const int32_t group = unit->Group;
    const int32_t origin = unit->unitInstanceParam.originSkillGroupId;
    const Vector2 at = unit->goPosition;
    const int32_t guid = unit->Guid;
    const UnitHandle self = w.unit;
    Log::Debug("ItemInstance: picked {0} (unit {1})", w.templateId, guid);

    host.TriggerDeathSkills(guid);
    if (row) {
        for (int32_t dropId : row->dropItemEntity) {
            UnitInstanceParam p;
            p.templateId = dropId;
            // With -1 PlacePosition starts from the position given below instead of looking for a
            // caster.
            p.skillGuid = -1;
            p.group = group;
            p.appearPos = {at.x, at.y, 0};
            p.originSkillGroupId = origin;
            mgr.CreateInstance(p);
        }
        mgr.PayReward(*row);
    }
    host.DestroySkillsOf(guid);
    if (GameObject* effect = pickEffectGo.Get()) mgr.RecyclePickItemEffect(effectName, effect);
    // Emptied so that DestroyInstance, run as the item goes, does not return the same effect a
    // second time.
    pickEffectGo.Reset();
    // Found again through the handle: the skills above may already have taken it away.
    if (ItemInstance* me = mgr.ItemOf(self)) mgr.DestroyItemInstance(*me);
}

// The handles are emptied as their objects go, so a repeated run finds no arrow or effect left.
// boxGuideRequested stays set, so no new arrow is loaded for this item.
void ItemInstance::DestroyInstance(UnitManager& mgr) {
    DestroyGameObject(goBoxGuide.Get());
    goBoxGuide.Reset();
    transBoxGuide.Reset();
    transBoxGuideBg.Reset();
    if (GameObject* effect = pickEffectGo.Get()) mgr.RecyclePickItemEffect(effectName, effect);
    pickEffectGo.Reset();
    isWaitGoLoadFinish = false;
}

}  // namespace horde::battle
