// Contact events, contact damage, taking damage and shields of a unit.
//
// Arithmetic. Blows are computed in double and converted once, saturating, so no attack, defence
// or bonus can overflow an int. A blow is never negative: a defence above the attack, a negative
// factor or a negative bonus yield 0, never healing or shield growth, and a zero blow still runs
// its triggers (hit counts, on-hit skills).
#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/units/BattleUtils.h"
#include "battle/units/CollisionPasses.h"
#include "battle/units/UnitKinds.h"
#include "battle/units/UnitHost.h"
#include "battle/units/UnitInstance.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

namespace {

using BattleUtils::SaturateInt;

// A blow's size: never negative, never NaN.
double Blow(double v) { return std::isnan(v) || v < 0 ? 0.0 : v; }

// The enemy's reaction to a blow: the monster's own (number, sound, flash, death) when it has its
// wrapper; otherwise its damage number once placed, and at 0 hit points it dies (its own update
// processes the death).
void EnemyHurt(UnitInstance& enemy, UnitHost& host, int32_t amount) {
    // The wrapper's reaction replaces the steps below; without the return the number and the death
    // would be handled twice.
    if (UnitManager* mgr = enemy.Manager())
        if (EnemyInstance* e = mgr->EnemyOf(enemy.Handle())) {
            e->EnemyHurt(*mgr, amount);
            return;
        }
    if (enemy.isInitFinish) host.ShowDamage(enemy, amount);
    // ReduceHp has already lowered curHp when it calls this, so the test sees the result of the
    // current blow.
    if (enemy.curHp <= 0) {
        enemy.isDeath = true;
        enemy.state = UnitInstanceState::Die;
    }
}

}  // namespace

// --- contact events -----------------------------------------------------------------------------------------------

void UnitInstance::OnCollisionEnter(UnitInstance& other) {
    if (isDeath || other.isDeath || !mgr_) return;
    const UnitConfigInfo* row = unitConfigInfo.get();
    int32_t otherType = static_cast<int32_t>(other.Type());
    bool rebounds = row && row->rebound != 0 &&
                    std::find(row->reboundParam.begin(), row->reboundParam.end(), otherType) != row->reboundParam.end();
    if (rebounds) {
        // Both components flip, so the unit goes straight back: (0.6, 0.8) becomes (-0.6, -0.8),
        // whatever the angle of the surface.
        normalized = {-normalized.x, -normalized.y};
        // The counter stops at the int maximum because signed overflow is undefined.
        if (curReboundTime < std::numeric_limits<int32_t>::max()) ++curReboundTime;
    } else if (Group != other.Group) {
        if (curPenetrateTime < std::numeric_limits<int32_t>::max()) ++curPenetrateTime;
        // A bullet with penetrate 0 ends at its first opposing enemy, player or obstacle. It is
        // just flagged here: the trigger and the damage below still run, so its last blow lands.
        UnitType t = other.Type();
        if (Type() == UnitType::Bullet && row && row->penetrate == 0 &&
            (t == UnitType::Enemy || t == UnitType::Player || t == UnitType::Obstacle))
            isDeath = true;
    }
    if (UnitSkillHooks* skills = mgr_->Host().Skills()) skills->TriggerType2(Guid, other);
    CollisionWithDamage(other);
}

void UnitInstance::OnCollisionStay(UnitInstance& other) {
    if (isDeath || other.isDeath || !mgr_) return;
    // This bullet dies when it can be intercepted and the opposing one intercepts. The other
    // bullet is left alone here and no damage is dealt.
    if (Type() == UnitType::Bullet && other.Type() == UnitType::Bullet && Group != other.Group && unitConfigInfo &&
        other.unitConfigInfo && other.unitConfigInfo->isInterceptOther && unitConfigInfo->isIntercept) {
        isDeath = true;
        return;
    }
    CollisionWithDamage(other);
}

// --- contact damage -----------------------------------------------------------------------------------------------

void UnitInstance::CollisionWithDamage(UnitInstance& target) {
    if (!mgr_ || !unitConfigInfo) return;
    const UnitConfigInfo& row = *unitConfigInfo;
    // Entry 0 is the attack factor and entry 1 the unit type that can be hurt. The type is
    // compared after truncation, so 2.7 matches type 2, and a NaN or infinite entry matches
    // nothing.
    if (row.collisionDamage.size() < 2) return;
    float kind = row.collisionDamage[1];
    if (!std::isfinite(kind) || static_cast<double>(static_cast<int32_t>(target.Type())) != std::trunc(static_cast<double>(kind))) return;

    // Contacts are reported repeatedly while units overlap; a positive time left for this target
    // blocks another blow. The new interval is stored before the triggers run, so with a positive
    // interval a nested contact with the same target stops here too.
    if (float* left = damageIntervalDic.Find(target.Guid); left && *left > 0) return;
    damageIntervalDic.Set(target.Guid, row.damageInterval);

    AddAttackDic(target.Guid);
    UnitHost& host = mgr_->Host();
    if (UnitSkillHooks* skills = host.Skills()) {
        skills->TriggerType8(Guid, target);
        skills->TriggerType7(Guid, target);
    }

    // Read after the triggers, so a change they make to curAttack counts in this blow.
    double attack = curAttack;
    // The minimum rate keeps defence from absorbing everything: with attack 100, rate 0.1, factor
    // 1 and defence 95, raw is 5 and least is 10, so the blow is 10.
    double least = static_cast<double>(host.MinDamageRate()) * attack;
    double raw = static_cast<double>(row.collisionDamage[0]) * attack - target.GetDefence(curAttack);
    // The cap lies just under the float maximum, which keeps the narrowing conversion in range.
    float damage = static_cast<float>(std::min(Blow(std::max(least, raw)), 3.0e38));
    int32_t amount = CheckAddDamageSkill(target, damage);
    target.ReduceHp(amount);
    // The statistic receives the whole computed blow, including any part that shields absorb.
    AddDamage(amount);

    if (target.unitConfigInfo) {
        // Stiffness and repel are overwritten rather than added up, so the latest blow decides
        // them.
        target.curStiffness = target.unitConfigInfo->stiffnessRate * row.stiffness;
        target.curRepel = target.unitConfigInfo->repelRate * row.repel;
    }
}

int32_t UnitInstance::GetDefence(int32_t attack) const {
    double base = unitConfigInfo ? unitConfigInfo->defence : 0;
    // The rate is a percentage of the attacker's attack: added defence 5, base 10 and rate 20
    // against attack 50 give 5 + 10 + 10 = 25.
    return SaturateInt(std::floor(static_cast<double>(curAddDefence) + base +
                                  static_cast<double>(curAddDefenceRate) * attack / 100.0));
}

int32_t UnitInstance::CheckAddDamageSkill(UnitInstance& target, float damage) {
    double d = Blow(damage);
    UnitInstance* hero = mgr_ ? mgr_->PlayerUnitInstance() : nullptr;
    UnitSkillHooks* skills = mgr_ ? mgr_->Host().Skills() : nullptr;
    double maxHp = target.GetMaxHp();
    if (skills) {
        std::vector<HitSkill>& list = mgr_->Collisions().SkillScratch(CollisionPasses::Scratch::Bonus);
        list.clear();
        skills->GetInstancesByUnitGuid(Guid, list);
        // The hero's own skills are in its list already: appending them again would count its
        // bonuses twice.
        if (Group == kGroupMy && hero && hero != this) skills->GetInstancesByUnitGuid(hero->Guid, list);
        double bonus = 0;
        for (const HitSkill& s : list) {
            const SkillConfigInfo* c = s.config;
            if (!c) continue;
            // Type 33 depends on the target's share of hit points: mode 1 needs at least the
            // threshold, mode 2 at most. With 30 of 100 points left, threshold 50, mode 2 and
            // bonus 20, 0.3 <= 0.5 holds and 20 is added.
            if (c->effectType == 33 && !c->effectParam1.empty() && !c->effectParam2.empty() && !c->effectParam3.empty() &&
                maxHp > 0) {
                double r = target.curHp / maxHp;
                double threshold = c->effectParam1[0] / 100.0;
                if ((c->effectParam2[0] == 1 && r >= threshold) || (c->effectParam2[0] == 2 && r <= threshold))
                    bonus += c->effectParam3[0];
            } else if (c->effectType == 34 && !c->effectParam1.empty() && !c->effectParam2.empty() &&
                       target.Type() == UnitType::Enemy) {
                // Each matching entry adds the bonus, so a monster type listed twice counts twice.
                for (int32_t m : c->effectParam1)
                    if (m == target.unitInstanceParam.monsterType) bonus += c->effectParam2[0];
            }
        }
        // Bonuses are summed first and applied once: 50 damage with bonuses 20 and 10 becomes 65,
        // not 66. A sum below -100 ends at 0.
        d = Blow(d + bonus * d / 100.0);
    }

    double remaining = target.curHp - d;
    if (remaining > 0) {
        // The kill line finishes a target that would barely survive. Units on the hero's side use
        // the larger of their own and the hero's values. As remaining is above 0 here, lines of 0
        // have no effect.
        double v = killLineValue, r = killLineRate;
        if (Group == kGroupMy && hero) {
            v = std::max(v, static_cast<double>(hero->killLineValue));
            r = std::max(r, static_cast<double>(hero->killLineRate));
        }
        // With 100 hit points, a blow of 92 and a line of 10, the remaining 8 is under the line
        // and the blow grows to 100. Shields are not part of this sum.
        if (remaining <= v || (maxHp > 0 && remaining / maxHp <= r / 100.0)) d = target.curHp;
    }
    // Rounding up makes a blow of 0.2 cost 1 point, while 0 stays 0.
    return SaturateInt(std::ceil(Blow(d)));
}

// --- taking damage ------------------------------------------------------------------------------------------------

bool UnitInstance::IsFatalInjury(int32_t amount) const {
    // Widened to 64 bits so the sum cannot wrap. With 30 hit points and 20 shield, 50 is fatal and
    // 49 is not.
    return static_cast<int64_t>(amount) >= static_cast<int64_t>(curHp) + GetTotalShield();
}

void UnitInstance::ReduceHp(int32_t amount) {
    if (isDeath) return;
    amount = std::max(amount, 0);
    UnitHost* host = mgr_ ? &mgr_->Host() : nullptr;
    UnitSkillHooks* skills = host ? host->Skills() : nullptr;
    // Cleared for each blow, so the flag describes the latest one.
    isImmuneInjury = false;
    if (skills) {
        std::vector<HitSkill>& list = mgr_->Collisions().SkillScratch(CollisionPasses::Scratch::Hp);
        list.clear();
        skills->GetInstancesByUnitGuid(Guid, list);
        for (HitSkill& s : list) {
            if (!s.config) continue;
            if (s.config->effectType == 17) {
                s.isRemove = true;  // a blow breaks the ice
                // The list holds copies, so the real instance has to be marked through the hooks
                // as well.
                skills->MarkSkillRemoved(s.guid);
            } else if (s.config->effectType == 28) {
                // Immunity ends the blow before any trigger, shield or hit point changes. Skills
                // are checked in list order, so a type 17 skill listed earlier has already been
                // marked for removal.
                isImmuneInjury = true;
                return;
            }
        }
        // Trigger 6 comes before trigger 9, so a blow that trigger 9 cancels still counts as a hit
        // taken.
        skills->TriggerType6(Guid);
        if (skills->TriggerType9(Guid, amount)) return;
    }

    // The total has to be read before ReduceShield spends it. A blow of 50 against 30 shield
    // leaves 20 for the hit points; against exactly 50 shield they stay untouched.
    int32_t total = GetTotalShield();
    int32_t rest = ReduceShield(amount);
    if (total < amount) curHp = SaturateInt(static_cast<double>(curHp) - rest);

    if (!host) return;
    // The reaction comes last because it reads the lowered curHp. It is given the full blow, not
    // just the part that got past the shields.
    if (Type() == UnitType::Enemy) EnemyHurt(*this, *host, amount);
    else if (IsHero()) host->PlayerHurt();
}

// --- shields -----------------------------------------------------------------------------------------------------

void UnitInstance::AddShield(int32_t skillGroupId, float amount) {
    int32_t points = SaturateInt(std::floor(static_cast<double>(amount)));
    // Kept in key order: the shields absorb in that order.
    auto& entries = curShieldDic.Entries();
    auto at = std::lower_bound(entries.begin(), entries.end(), skillGroupId,
                               [](const auto& e, int32_t key) { return e.first < key; });
    // A group holds one shield whose points are replaced, not stacked: 30 followed by 20 leaves
    // 20.
    if (at != entries.end() && at->first == skillGroupId) at->second = points;
    else entries.insert(at, {skillGroupId, points});
    if (!mgr_) return;
    if (UnitSkillHooks* skills = mgr_->Host().Skills()) skills->TriggerType13(Guid, 1);
    if (IsHero()) mgr_->Host().UpdatePlayerUiHp();
}

int32_t UnitInstance::ReduceShield(int32_t amount) {
    UnitHost* host = mgr_ ? &mgr_->Host() : nullptr;
    UnitSkillHooks* skills = host ? host->Skills() : nullptr;
    auto refresh = [&] {
        if (host && IsHero()) host->UpdatePlayerUiHp();
    };
    int32_t r = std::max(amount, 0);
    bool emptied = false;
    for (auto& entry : curShieldDic) {
        int32_t& points = entry.second;
        // With shields of 10 and 30, a blow of 25 empties the first and leaves 15 in the second.
        // The method returns right after the trigger, so the loop does not continue over a
        // dictionary that a skill may have changed.
        if (r < points) {
            points -= r;
            if (skills) skills->TriggerType13(Guid, 2);
            CheckShieldDisappear();
            refresh();
            return 0;
        }
        if (points > 0) {
            // A spent shield stays in the dictionary with 0 points; DieRemoveShield is what erases
            // the entry.
            r -= points;
            points = 0;
            emptied = true;
        }
    }
    // Reached when no shield outlasted the blow. The trigger waits until the loop is over and
    // fires once, however many shields were emptied.
    if (emptied) {
        if (skills) skills->TriggerType13(Guid, 2);
        CheckShieldDisappear();
    }
    refresh();
    return r;
}

int32_t UnitInstance::GetTotalShield() const {
    int64_t total = 0;
    for (const auto& entry : curShieldDic) total += entry.second;
    return static_cast<int32_t>(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void UnitInstance::CheckShieldDisappear() {
    // Callers change the shields first and then call this, so trigger 12 sees the state with no
    // points left.
    if (GetTotalShield() > 0 || !mgr_) return;
    if (UnitSkillHooks* skills = mgr_->Host().Skills()) skills->TriggerType12(Guid);
}

void UnitInstance::DieRemoveShield(int32_t skillGroupId) {
    curShieldDic.Erase(skillGroupId);
    CheckShieldDisappear();
    if (mgr_ && IsHero()) mgr_->Host().UpdatePlayerUiHp();
}

// --- statistics and distinct targets -----------------------------------------------------------------------------

void UnitInstance::AddDamage(int32_t amount) {
    // Damage is credited to the skill group the unit came from; units without such a group, or on
    // another side, are not counted.
    if (mgr_ && unitInstanceParam.originSkillGroupId > 0 && Group == kGroupMy)
        mgr_->Host().SetDamageDic(unitInstanceParam.originSkillGroupId, amount);
}

void UnitInstance::AddAttackDic(int32_t targetGuid) {
    UnitSkillHooks* skills = mgr_ ? mgr_->Host().Skills() : nullptr;
    if (!skills) return;
    std::vector<HitSkill>& list = mgr_->Collisions().SkillScratch(CollisionPasses::Scratch::Targets);
    list.clear();
    skills->GetInstancesByUnitGuid(Guid, list);
    for (HitSkill& s : list) {
        // Targets are recorded just for units holding a live type 30 skill with a limit.
        if (s.isRemove || !s.config || s.config->effectType != 30 || s.config->effectParam1.empty()) continue;
        // The keys alone matter, so hitting the same target again does not raise the count. With a
        // limit of 3, the third distinct target uses the skill up.
        if (!attackDic.Contains(targetGuid)) attackDic.Set(targetGuid, 0);
        if (static_cast<int64_t>(attackDic.size()) >= s.config->effectParam1[0]) {
            s.isRemove = true;
            skills->MarkSkillRemoved(s.guid);
            // The cooldown restarted is that of the skill named in the unit's own parameters, not
            // of the type 30 skill just marked.
            skills->RestartSkillCoolDown(unitInstanceParam.skillGuid);
        }
    }
}

}  // namespace horde::battle
