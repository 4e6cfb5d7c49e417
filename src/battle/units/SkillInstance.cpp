/*
 * Runs one instance of a configured skill, from its cooldown and wind-up through its effect to its
 * removal. Tick drives it in a fixed order: pending removal, lifetime, trigger, then delayed
 * spawns. UseSkillByCondition guards UseSkill, which picks the effect by the row's effectType.
 * Burst spawns either go straight to CreateUnit or wait in createUnitTimer until CreateUnitTimer
 * finds them due. Casters are looked up by guid at each use because they may be gone, and ending
 * takes two flags: isRemove requests it, isDestroy marks it done.
 */
#include "battle/units/BattleUtils.h"
#include "battle/units/SkillInstance.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "battle/units/PlayerInstance.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitKinds.h"
#include "battle/units/UnitInstance.h"
#include "battle/units/UnitManager.h"
#include "foundation/Log.h"

namespace horde::battle {

using GameFramework::Log;

namespace {

using BattleUtils::SaturateInt;

// ceil of a finite value that fits an int; 0 otherwise.
int32_t SafeCeil(double v) {
    // The limit lies below the int32 maximum of 2147483647, which keeps the cast in range. 2.1
    // gives 3, -2.1 gives -2, and 3e9 gives 0 rather than a clamped value.
    if (!std::isfinite(v) || std::fabs(v) > 2e9) return 0;
    return static_cast<int32_t>(std::ceil(v));
}

// The entry k of `weights` whose cumulative bounds hold r (lower < r <= upper); -1 when none.
int32_t PickWeighted(const IntList& weights, float r) {
    // For weights {30, 50} and r = 65 the first range (0 to 30) misses and the second (30 to 80)
    // holds r, so the result is 1. r = 90 gives -1: weights that add up to less than the roll's
    // range leave a chance of picking nothing. A weight of 0 has an empty range and cannot be
    // picked.
    float lower = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
        float upper = lower + static_cast<float>(weights[k]);
        if (lower < r && r <= upper) return static_cast<int32_t>(k);
        lower = upper;
    }
    return -1;
}

}  // namespace

SkillInstance::SkillInstance(SkillManager& mgr, ConfigRef<SkillConfigInfo> row, int32_t fromUnitGuid, int32_t guid,
                             int32_t originGroupId)
    : Guid(guid), FromUnitGuid(fromUnitGuid), skillConfigInfo(std::move(row)), fromOriginSkillGroupId(originGroupId),
      mgr_(mgr) {
    // A row with loopSkill set starts out waiting and waits again after each completed cast;
    // UseSkillByCondition does nothing until isWait is cleared.
    isWait = skillConfigInfo->loopSkill > 0;
    UnitManager* units = mgr_.Units();
    if (UnitInstance* caster = units ? units->GetUnitByGuid(fromUnitGuid) : nullptr) {
        ParentPos = caster->goPosition;
        mgr_.CalculateAttribute(*caster);
    } else if (units) {
        // No unit has this guid, so the player's position stands in for the caster's.
        ParentPos = units->GetPlayerPosition();
    }
}

void SkillInstance::Tick(float t) {
    UnitManager* units = mgr_.Units();
    if (isRemove) {
        // The instance can still be ticked between its destruction and its release; this keeps it
        // from being destroyed twice.
        if (isDestroy) return;
        const bool freeze = EffectType() == 32 && mgr_.IsHero(FromUnitGuid);
        mgr_.DestroyInstance(*this);  // flags isDestroy; freed at the manager's safe point
        // Undoes what effect 32 set in UseSkill when the hero cast it: the hero's flag and the
        // monsters' frozen state.
        if (freeze && units) {
            if (PlayerInstance* hero = units->Player()) hero->hasFrozenSkill = false;
            SetMonstersFrozen(*units, false);
        }
        return;
    }
    curLifeTime += t;
    const SkillConfigInfo& row = *skillConfigInfo;
    // A lifeTime of 0 or less sets no limit. With lifeTime 5 and steps of 2 the third Tick reaches
    // 6 and sets isRemove, and the fourth destroys the instance. The expiring Tick returns early,
    // so it neither casts nor creates queued units.
    if (row.lifeTime > 0 && curLifeTime >= row.lifeTime) {
        isRemove = true;
        // Uses the same groupId under which effect 29 added the shield.
        if (row.effectType == 29 && units)
            if (UnitInstance* caster = units->GetUnitByGuid(FromUnitGuid)) caster->DieRemoveShield(row.groupId);
        return;
    }
    // Type 1 casts by itself once the cooldown has run out. Type 11 only has its cooldown counted
    // down here, and other types are neither counted nor cast by Tick.
    if (row.triggerType == 1) {
        if (curTime <= 0) UseSkillByCondition(t);
        else curTime -= t;
    } else if (row.triggerType == 11) {
        if (curTime > 0) curTime -= t;
    }
    // The cast above may have destroyed this instance, for example through a death it caused; its
    // queued units must then not appear.
    if (isDestroy) return;
    CreateUnitTimer(t);
}

void SkillInstance::UseSkillByCondition(float t) {
    const SkillConfigInfo& row = *skillConfigInfo;
    if ((row.loopSkill > 0 && isWait) || curTime > 0) return;
    // The wind-up spans several calls: the first starts the animation and loads animTime, later
    // ones count it down, and the cast follows in the call that reaches 0. With prepareSkillCast
    // 0.5 and t 0.25 the third call casts. Effect 25 skips this because UseSkill plays its
    // animation itself.
    if (row.animationType > 0 && row.effectType != 25) {
        if (!isPlayPrepare) {
            isPlayPrepare = true;
            animTime = row.prepareSkillCast;
            PlaySkillAnimation(row.animationType);
            return;
        }
        animTime -= t;
        if (animTime > 0) return;
        isPlayPrepare = false;
    }
    // Restarted before the effect runs, so the cooldown comes from the row being cast even if the
    // effect switches rows.
    curTime = GetCdTime();
    UseSkill();
}

float SkillInstance::GetCdTime() const {
    const SkillConfigInfo& row = *skillConfigInfo;
    // This type takes its wait as configured: no caster is needed and no reduction applies.
    if (row.triggerType == 2) return std::isfinite(row.triggerParam2) ? row.triggerParam2 : 0.0f;
    UnitManager* units = mgr_.Units();
    const UnitInstance* caster = units ? units->GetUnitByGuid(FromUnitGuid) : nullptr;
    if (!caster) return 9999;
    float c = row.triggerParam1;
    // With c = 10, curReduceCdTime 2 and curReduceCdRate 25 the divisor is 1.25 and the cooldown
    // (10 - 2) / 1.25 = 6.4. At a rate of 300 it would be 8 / 4 = 2, which the floor of 30 percent
    // of c raises to 3.
    float divisor = (caster->curReduceCdRate + 100) / 100;
    // A rate of -100 or less would divide by zero or flip the sign: the floor then applies.
    float cd = divisor > 0 ? (c - caster->curReduceCdTime) / divisor : 0.3f * c;
    cd = std::max(cd, 0.3f * c);
    // A NaN or infinite wait would never count down, so a long finite one replaces it.
    return std::isfinite(cd) ? cd : 9999.0f;
}

void SkillInstance::UseSkill(UnitInstance* target) {
    // Effects 4, 5 and 8 set isUsedOnce, as does effect 3 once it picks a positive count; later
    // calls then end here.
    if (isUsedOnce || isDestroy) return;
    const ConfigRef<SkillConfigInfo> keep = skillConfigInfo;  // an effect may switch the row
    const SkillConfigInfo& row = *keep;
    UnitManager* units = mgr_.Units();
    SkillServices* services = mgr_.Services();
    UnitInstance* caster = units ? units->GetUnitByGuid(FromUnitGuid) : nullptr;
    UnitInstance* hero = units ? units->PlayerUnitInstance() : nullptr;
    const IntList& p1 = row.effectParam1;
    const IntList& p2 = row.effectParam2;
    const FloatList& p3 = row.effectParam3;

    switch (row.effectType) {
        case 1: SpawnBursts(); break;
        case 3: {
            // The three lists are read at the same index: weight, template and count. With p1 {30,
            // 70}, p2 {11, 12} and p3 {1, 2} a roll of 40 picks index 1 and asks for two units of
            // template 12.
            int32_t k = PickWeighted(p1, services->Random100());
            if (k >= 0 && (static_cast<size_t>(k) >= p2.size() || static_cast<size_t>(k) >= p3.size()))
                mgr_.WarnShortLists(row.id);
            if (k >= 0 && static_cast<size_t>(k) < p2.size() && static_cast<size_t>(k) < p3.size()) {
                engine::Vector2 at = caster ? caster->goPosition : units->GetPlayerPosition();
                int32_t n = SafeCeil(p3[k]);
                for (int32_t i = 0; i < n; ++i) CreateUnit(p2[k], i, 0, at);
                // A roll that picks nothing leaves the flag unset, so a later call may roll again.
                if (n > 0) isUsedOnce = true;
            }
            break;
        }
        case 4:
            if (hero && !p1.empty()) {
                // The flat bonus is added outside the percentage: with p1[0] = 50, curAddExp 3 and
                // curAddExpRate 20 the result is 3 + 120 * 50 / 100 = 63.
                double exp = std::floor(hero->curAddExp + (hero->curAddExpRate + 100.0) * p1[0] / 100.0);
                services->AddExp(std::isfinite(exp) && std::fabs(exp) < 2e9 ? static_cast<int32_t>(exp) : 0);
            }
            isUsedOnce = true;
            break;
        case 5:
            if (row.targetType == 2 && !p1.empty())
                if (PlayerInstance* player = units->Player()) player->PickItemByRange(*units, static_cast<float>(p1[0]), row.targetParam1);
            isUsedOnce = true;
            break;
        case 6:
            if (!p1.empty())
                if (const UnitManager::HandleList* list = units->GetUnitByType(static_cast<UnitType>(p1[0])))
                    for (size_t i = 0; i < list->size(); ++i)
                        if (UnitInstance* u = units->Get((*list)[i])) AddOneUnitHp(*u);
            break;
        case 8: {
            int32_t k = PickWeighted(p1, services->Random100());
            if (k >= 0 && static_cast<size_t>(k) >= p2.size()) mgr_.WarnShortLists(row.id);
            // p3 is optional here and counts as 0 when too short, while a missing p2 entry means
            // no drop at all.
            if (k >= 0 && static_cast<size_t>(k) < p2.size())
                services->BoxDropSkill(p2[k], static_cast<size_t>(k) < p3.size() ? p3[k] : 0.0f);
            isUsedOnce = true;
            break;
        }
        case 16:
            if (target && caster && !p2.empty()) {
                // p2[0] chooses who can receive the skills: 1 a target of another group, 2 one of
                // the caster's own group.
                bool other = target->Group != caster->Group;
                if ((p2[0] == 1 && other) || (p2[0] == 2 && !other)) CreateSkill(*caster, *target);
            }
            break;
        case 18:
            // A debuff on its caster: the blow goes through the unit's defence, shields and hit
            // skills like any other. Its death may destroy this very instance (freed only at the
            // manager's safe point), so nothing below reads more than the kept row.
            if (caster) {
                // The flat p1[0] plus p2[0] percent of the attack that CreateSkill stored on this
                // unit. With p1 5, p2 20 and a stored attack of 104 it is 5 + ceil(20.8) = 26,
                // before defence.
                double a = p1.empty() ? 0 : p1[0];
                if (!p2.empty())
                    if (const int32_t* attack = caster->fromAttackDic.Find(18)) a += std::ceil(p2[0] / 100.0 * *attack);
                const int32_t amount = SaturateInt(a);
                const int32_t damage = SaturateInt(static_cast<double>(amount) - caster->GetDefence(amount));
                // Reported before ReduceHp because the blow may destroy this instance, and
                // fromOriginSkillGroupId is one of its members.
                if (damage > 0) services->SetDamageDic(fromOriginSkillGroupId, damage);
                caster->ReduceHp(damage);
            }
            break;
        case 19:
            if (!p1.empty()) CreateUnit(p1[0], 0, 0, {0, 0});
            break;
        case 20:
            if (!p1.empty()) {
                UnitManager::HandleList found;
                units->GetUnitByTemplateId(p1, found);
                for (UnitHandle h : found)
                    if (UnitInstance* u = units->Get(h)) AddOneUnitHp(*u);
            }
            break;
        case 25:
            if (caster) {
                for (int32_t id : p1)
                    if (SkillInstance* added = mgr_.SetOrAddSkillInstance(caster->Guid, id, 0);
                        added && added->EffectType() == 15)
                        caster->spurtTime = added->skillConfigInfo->lifeTime;
                for (int32_t templateId : p2) {
                    UnitInstanceParam param;
                    param.templateId = templateId;
                    param.skillGuid = Guid;
                    param.group = caster->Group;
                    // Units made by the hero are credited to this row's group. Those made by
                    // another unit inherit that unit's origin, so a chain of spawns stays tied to
                    // the skill it began with.
                    param.originSkillGroupId = mgr_.IsHero(caster->Guid) ? row.groupId : caster->unitInstanceParam.originSkillGroupId;
                    param.appearPos = {caster->goPosition.x, caster->goPosition.y, 0};
                    units->CreateInstance(param);
                }
                PlaySkillAnimation(row.animationType);
            }
            break;
        case 26:
            // Follows the caster back to the skill that created it, then to that skill's own
            // caster, who receives the new skills. Nothing happens when no skill created the
            // caster or that skill is gone.
            if (caster && caster->unitInstanceParam.skillGuid > 0)
                if (SkillInstance* creator = mgr_.GetInstanceByGuid(caster->unitInstanceParam.skillGuid))
                    for (int32_t id : p1) mgr_.SetOrAddSkillInstance(creator->FromUnitGuid, id, 0);
            break;
        case 27: {
            // p1 lists the skills to add. p2 selects receivers by unit type and p3 by template id,
            // and both apply when both are filled; the caster itself receives them only when both
            // are empty.
            if (p1.empty()) break;
            for (int32_t type : p2)
                if (const UnitManager::HandleList* list = units->GetUnitByType(static_cast<UnitType>(type))) {
                    UnitManager::HandleList copy = *list;  // adding skills may create units
                    for (UnitHandle h : copy)
                        if (UnitInstance* u = units->Get(h))
                            for (int32_t id : p1) mgr_.SetOrAddSkillInstance(u->Guid, id, 0);
                }
            if (p3.empty()) {
                if (p2.empty() && caster)
                    for (int32_t id : p1) mgr_.SetOrAddSkillInstance(caster->Guid, id, 0);
            } else {
                IntList templates;
                for (float t : p3)
                    if (std::isfinite(t) && std::fabs(t) < 2e9f) templates.push_back(static_cast<int32_t>(t));
                UnitManager::HandleList found;
                units->GetUnitByTemplateId(templates, found);
                for (UnitHandle h : found)
                    if (UnitInstance* u = units->Get(h))
                        for (int32_t id : p1) mgr_.SetOrAddSkillInstance(u->Guid, id, 0);
            }
            break;
        }
        case 29:
            if (caster) {
                double s = p2.empty() ? 0 : p2[0];
                // p3[0] is a percentage of current HP when p1[0] is 1, otherwise of maximum HP. A
                // base of 50 with p3 10 and 300 HP gives a shield of 80.
                if (!p1.empty() && !p3.empty())
                    s += p3[0] * static_cast<double>(p1[0] == 1 ? caster->curHp : caster->GetMaxHp()) / 100.0;
                caster->AddShield(row.groupId, static_cast<float>(std::isfinite(s) ? std::clamp(s, -2e9, 2e9) : 0.0));
            }
            break;
        case 31:
            for (int32_t templateId : p1) CreateUnit(templateId, 0, 0, units->GetPlayerPosition());
            if (!p2.empty() && hero) ClearScreenDamage(*units, *hero, p2[0]);
            // Bullets of the other group are only marked dead, so the list being walked is not
            // changed here.
            for (UnitHandle h : units->GetBulletInstanceList())
                if (UnitInstance* b = units->Get(h); b && b->Group == static_cast<int32_t>(UnitGroup::Other))
                    b->isDeath = true;
            break;
        case 32:
            if (mgr_.IsHero(FromUnitGuid))
                if (PlayerInstance* p = units->Player()) p->hasFrozenSkill = true;
            SetMonstersFrozen(*units, true);
            if (hero)
                for (int32_t id : p1) mgr_.SetOrAddSkillInstance(hero->Guid, id, 0);
            break;
        case 39:
        case 41:
            if (!p1.empty() && mgr_.IsHero(FromUnitGuid))
                if (PlayerInstance* p = units->Player()) {
                    int32_t& total = row.effectType == 39 ? p->totalReRandomCount : p->totalFreeRandomCount;
                    // Adding in double and saturating afterwards keeps a large total from
                    // overflowing the int counter.
                    total = SaturateInt(static_cast<double>(total) + p1[0]);
                }
            break;
        default: break;
    }

    // Logged after the effect so that spawnCount includes units this cast has just created; those
    // still queued are not counted yet.
    if (mgr_.logCasts && units) {
        // Formatted in place: the line is short and a battle casts many times a second.
        fmt::memory_buffer line;
        fmt::format_to(std::back_inserter(line),
                       "skill {0} (row {1}) cast by unit {2}; units spawned so far: {3}, bullets in flight: {4}", Guid,
                       row.id, FromUnitGuid, spawnCount, units->GetBulletInstanceList().size());
        Log::Info(std::string_view(line.data(), line.size()));
    }
    if (row.skillSound > 0) {
        const IntList& limited = services->SoundSkillIds();
        bool play = true;
        // Listed rows are limited in how often they sound. The timer is kept in the manager by row
        // id, so all instances of a row share it, and playing restarts the interval. Rows not
        // listed play at every cast.
        if (std::find(limited.begin(), limited.end(), row.id) != limited.end()) {
            auto it = mgr_.skillSoundTimeDic.find(row.id);
            play = it == mgr_.skillSoundTimeDic.end() || it->second <= 0;
            if (play) mgr_.skillSoundTimeDic[row.id] = services->SoundSkillInterval();
        }
        if (play) services->PlaySound(row.skillSound);
    }
    if (row.loopSkill > 0) isWait = true;
    ++useCount;
    // The count already includes this cast: with triggerParam1 3 the third cast requests removal,
    // and the next Tick carries it out.
    if (row.triggerType == 9 && static_cast<float>(useCount) >= row.triggerParam1) isRemove = true;
}

// Gives the facing of the first unit in a burst; 0 expresses no preference. Target type 3 follows
// the caster, with -1 when it is flipped. For types 4 and 9 a targetParam1[0] of 1 gives 1 for an
// unflipped caster and -1 for a flipped one, and 2 reverses that.
int32_t SkillInstance::BurstStartFlip(const UnitInstance* caster) const {
    const SkillConfigInfo& row = *skillConfigInfo;
    if (!caster) return 0;
    const bool left = caster->IsFlip;
    if (row.targetType == 3) return left ? -1 : 1;
    if ((row.targetType == 4 || row.targetType == 9) && !row.targetParam1.empty()) {
        int32_t t = row.targetParam1[0];
        if ((!left && t == 1) || (left && t == 2)) return 1;
        if ((left && t == 1) || (!left && t == 2)) return -1;
    }
    return 0;
}

void SkillInstance::SpawnBursts() {
    const SkillConfigInfo& row = *skillConfigInfo;
    UnitManager* units = mgr_.Units();
    const UnitInstance* caster = units->GetUnitByGuid(FromUnitGuid);
    engine::Vector2 origin = caster ? caster->goPosition : units->GetPlayerPosition();
    const size_t bursts = std::min(row.effectParam1.size(), row.effectParam2.size());
    if (row.effectParam1.size() != row.effectParam2.size()) mgr_.WarnShortLists(row.id);
    for (size_t k = 0; k < bursts; ++k) {
        // Each burst starts from the same facing and alternates: three units starting at 1 get 1,
        // -1, 1. A start of 0 stays 0 throughout.
        int32_t flip = BurstStartFlip(caster);
        for (int32_t i = 0; i < row.effectParam2[k]; ++i) {
            TryCreateUnit(static_cast<int32_t>(k), i, flip, origin);
            flip = -flip;
        }
    }
}

void SkillInstance::TryCreateUnit(int32_t paramIndex, int32_t index, int32_t flipFace, engine::Vector2 origin) {
    const SkillConfigInfo& row = *skillConfigInfo;
    // Without spacings the unit is created at once. Otherwise even the first unit goes through the
    // queue.
    if (row.effectParam3.empty()) {
        CreateUnit(row.effectParam1[paramIndex], index, flipFace, origin);
        return;
    }
    float spacing = static_cast<size_t>(paramIndex) < row.effectParam3.size() ? row.effectParam3[paramIndex] : 0.0f;
    if (!std::isfinite(spacing)) spacing = 0;
    // With a spacing of 0.2, indices 0, 1 and 2 wait 0, 0.2 and 0.4. The origin is stored too, so
    // late units appear where the cast took place even if the caster has moved.
    createUnitTimer.push_back({spacing * static_cast<float>(index), paramIndex, index, flipFace, origin});
}

void SkillInstance::CreateUnitByParam(const CreateUnitParam& p) {
    const SkillConfigInfo& row = *skillConfigInfo;
    // The queue stores an index, not a template id, and the row may have been switched meanwhile,
    // so the index is checked against the current list.
    if (p.paramIndex < 0 || static_cast<size_t>(p.paramIndex) >= row.effectParam1.size()) return;
    CreateUnit(row.effectParam1[p.paramIndex], p.index, p.flipFace, p.parentPos);
}

void SkillInstance::CreateUnitTimer(float t) {
    if (createUnitTimer.empty()) return;
    dueScratch_.clear();
    for (size_t i = 0; i < createUnitTimer.size(); ++i) {
        // Tested before the subtraction: a wait of 0.5 with steps of 0.25 is due on the third run.
        // Indices are only collected here, because creating units inside this loop could change
        // the queue.
        if (createUnitTimer[i].timeInterval <= 0) dueScratch_.push_back(i);
        createUnitTimer[i].timeInterval -= t;
    }
    // Runs from the highest index down, so each erase leaves the remaining indices valid. Units
    // due in the same run are therefore created in reverse queue order.
    for (size_t j = dueScratch_.size(); j-- > 0;) {
        // Creating the previous unit may have destroyed this instance.
        if (isDestroy) return;
        size_t i = dueScratch_[j];
        // Copied and erased before creation, so no reference into the vector is held and the entry
        // cannot be used twice.
        CreateUnitParam p = createUnitTimer[i];
        createUnitTimer.erase(createUnitTimer.begin() + static_cast<std::ptrdiff_t>(i));
        CreateUnitByParam(p);
    }
}

void SkillInstance::CreateUnit(int32_t templateId, int32_t index, int32_t flipFace, engine::Vector2 origin) {
    UnitManager* units = mgr_.Units();
    if (!units || mgr_.Services()->IsGameOver()) return;
    UnitInstance* caster = units->GetUnitByGuid(FromUnitGuid);
    // A queued unit whose caster has gone is dropped here; the fallback origins chosen by callers
    // supply a position, not a caster.
    if (!caster) return;
    // An origin the caster already carries comes first, even for the hero. Only then is the hero
    // credited with this row's group; other casters get 0.
    int32_t origin_group = caster->unitInstanceParam.originSkillGroupId > 0 ? caster->unitInstanceParam.originSkillGroupId
                           : mgr_.IsHero(FromUnitGuid)                      ? skillConfigInfo->groupId
                                                                            : 0;
    UnitInstanceParam param;
    param.templateId = templateId;
    param.skillGuid = Guid;
    param.skillUnitIndex = index;
    param.flipFace = flipFace;
    param.originSkillGroupId = origin_group;
    param.appearPos = {origin.x, origin.y, 0};
    param.group = caster->Group;
    if (units->CreateInstance(param)) ++spawnCount;
}

void SkillInstance::AddOneUnitHp(UnitInstance& u) {
    const SkillConfigInfo& row = *skillConfigInfo;
    double x = row.effectParam2.empty() ? 0 : row.effectParam2[0];
    if (!row.effectParam3.empty()) x += row.effectParam3[0] * static_cast<double>(u.GetMaxHp()) / 100.0;
    // The rate scales the base and the percentage part, and the flat extra comes after it. With p2
    // 20, p3 5 and 400 maximum HP the sum is 40; a rate of 50 makes it 60 and an extra of 3 makes
    // it 63. Both extras are looked up by this instance's Guid.
    if (const float* rate = u.extraAddHpRateDic.Find(Guid)) x *= 1 + *rate / 100.0;
    if (const float* add = u.extraAddHpDic.Find(Guid)) x += *add;
    u.AddHp(SafeCeil(x));
}

void SkillInstance::PlaySkillAnimation(int32_t animationType) {
    UnitManager* units = mgr_.Units();
    UnitInstance* caster = units ? units->GetUnitByGuid(FromUnitGuid) : nullptr;
    if (!caster) return;
    // The hero and enemies keep their animation state in different objects. A caster that is
    // neither plays nothing.
    if (mgr_.IsHero(FromUnitGuid)) {
        if (PlayerInstance* p = units->Player()) p->ChangeAnimState(PlayerInstance::AnimState::Skill, animationType);
    } else if (EnemyInstance* e = units->EnemyOf(caster->Handle())) {
        e->ChangeStatus(*units, UnitInstanceState::Skill, animationType);
    }
}

void SkillInstance::SetMonstersFrozen(UnitManager& units, bool frozen) {
    for (UnitHandle h : units.GetEnemyInstanceList())
        if (EnemyInstance* e = units.EnemyOf(h)) {
            if (frozen) e->EnemyFrozen();
            else e->EnemyUnfreeze();
        }
}

void SkillInstance::ClearScreenDamage(UnitManager& units, UnitInstance& hero, int32_t multiplier) {
    // Multiplied in double and saturated, so a large attack cannot overflow.
    const int32_t blow = SaturateInt(static_cast<double>(hero.curAttack) * multiplier);
    // A blow can kill, and a death can spawn drops, destroy monsters and fire skills that clear
    // the screen again: walk a copy of its own, by handle (a rare cast; the copy is cheap).
    const UnitManager::HandleList targets = units.GetEnemyInstanceList();
    const UnitHandle heroHandle = hero.Handle();
    for (UnitHandle h : targets) {
        UnitInstance* monster = units.Get(h);
        // The hero is looked up again for each monster because an earlier blow may have led to its
        // removal; the remaining monsters are then skipped.
        UnitInstance* attacker = units.Get(heroHandle);
        if (!monster || !attacker || monster->isDeath) continue;
        // Defence comes off before CheckAddDamageSkill, whose result is what the monster loses.
        // Attack 50 with multiplier 3 against a defence of 20 passes in 130.
        const float raw = static_cast<float>(static_cast<double>(blow) - monster->GetDefence(blow));
        monster->ReduceHp(attacker->CheckAddDamageSkill(*monster, raw));
    }
}

void SkillInstance::CreateSkill(UnitInstance& caster, UnitInstance& target) {
    if (target.isDeath) return;
    SkillServices* services = mgr_.Services();
    const int32_t targetGuid = target.Guid;
    const int32_t attack = caster.curAttack;
    // Only casters of group My pass on their origin group; skills applied by others carry 0.
    const int32_t origin = caster.Group == static_cast<int32_t>(UnitGroup::My) ? caster.unitInstanceParam.originSkillGroupId : 0;
    for (int32_t id : skillConfigInfo->effectParam1) {
        ConfigRef<SkillConfigInfo> row = services->GetSkill(id);
        if (!row) continue;
        // The hero's debuffs are not single skills, so the group lookup of its single skills would
        // miss them: look in all its skills, so a re-applied debuff restarts instead of stacking.
        if (mgr_.HasSkill(targetGuid, row->groupId))
            if (SkillInstance* old = mgr_.IsHero(targetGuid) ? mgr_.GetHeroSkillInstanceByGroupId(row->groupId)
                                                             : mgr_.GetInstanceByGroupAndUnitGuid(row->groupId, targetGuid))
                mgr_.DestroyInstance(*old);
        SkillInstance* added = mgr_.SetOrAddSkillInstance(targetGuid, id, origin);
        // Keeps the caster's attack as it was when the skill was applied. Effect 18 reads it back
        // by effect type, so its damage does not depend on the caster still existing.
        if (added) target.fromAttackDic.Set(added->EffectType(), attack);
    }
}

}  // namespace horde::battle
