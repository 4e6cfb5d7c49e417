/*
 * Creates, upgrades, ticks, triggers and destroys the skill instances of the hero and of other
 * units, and sums their passive bonuses into the unit that carries them. A living instance is
 * owned by all_, while the hero lists, the per-unit dictionaries and the loop lists hold plain
 * pointers to it. A grant turns a config row into an instance, lists it and then recomputes the
 * unit's attributes. Battle events collect a unit's instances and cast those whose row carries the
 * matching trigger number. Destruction flags and unlists an instance and moves it to graveyard_,
 * which Tick empties as its last step, so a walk under way can still read the flag.
 */
#include "battle/units/SkillManager.h"

#include <algorithm>
#include <cmath>

#include "battle/units/UnitInstance.h"
#include "battle/units/UnitManager.h"
#include "foundation/Log.h"

namespace horde::battle {

using GameFramework::Log;

SkillManager::SkillManager(UnitManager& units, SkillServices& services) : units_(&units), services_(&services) {}
SkillManager::~SkillManager() = default;

// Instances are freed at once here instead of waiting in graveyard_, so no walk over skills may be
// under way. The pointer lists are emptied before their owner all_.
void SkillManager::UnInit() {
    heroSkillDic.clear();
    allHeroSkillList.clear();
    skillInstDic.clear();
    skillByUnitGuidDic.clear();
    loopSkillDic.clear();
    loopIndexDic.clear();
    loopUseStateDic.clear();
    skillSoundTimeDic.clear();
    loopCheckInterval = 1;
    for (auto& [id, skill] : all_) skill->isDestroy = true;
    all_.clear();
    graveyard_.clear();
}

int32_t SkillManager::HeroGuid() const { return units_ ? units_->GetPlayerUnitGuid() : 0; }
// Guid 0 never counts as the hero; without that test it would match when HeroGuid returns 0 for
// want of a unit manager.
bool SkillManager::IsHero(int32_t unitGuid) const { return unitGuid != 0 && unitGuid == HeroGuid(); }

size_t SkillManager::InstanceCount() const { return all_.size(); }

// Each skill id is reported once: warnedRows_ remembers it, and UnInit leaves that memory alone.
void SkillManager::WarnShortLists(int32_t skillId) {
    if (std::find(warnedRows_.begin(), warnedRows_.end(), skillId) != warnedRows_.end()) return;
    warnedRows_.push_back(skillId);
    Log::Warning("Skill {0}: effect parameter lists of unequal length, the missing entries are skipped", skillId);
}

SkillInstance* SkillManager::Track(std::unique_ptr<SkillInstance> skill) {
    // The plain pointer is taken first, because the unique_ptr is empty once the map has taken
    // over ownership.
    SkillInstance* raw = skill.get();
    all_[raw->Guid] = std::move(skill);
    return raw;
}

// A null row gives null and uses up no guid, so callers can pass a failed lookup straight in.
SkillInstance* SkillManager::CreateInstance(const ConfigRef<SkillConfigInfo>& row, int32_t casterGuid,
                                            int32_t originGroupId) {
    if (!row) return nullptr;
    int32_t id = ++guid;
    return Track(std::make_unique<SkillInstance>(*this, row, casterGuid, id, originGroupId));
}

void SkillManager::AddSkillToPlayer(int32_t skillConfigId) {
    int32_t hero = HeroGuid();
    if (hero == 0 || !services_) return;
    SetOrAddSkillInstance(hero, skillConfigId, 0);
}

// The hero's skills are resolved by group and level, so a grant may upgrade an existing instance.
// Another unit gets a new instance each time, even for an id it already has. Returns null when the
// row is missing.
SkillInstance* SkillManager::SetOrAddSkillInstance(int32_t unitGuid, int32_t skillId, int32_t originGroupId) {
    if (!services_ || !units_) return nullptr;
    ConfigRef<SkillConfigInfo> row = services_->GetSkill(skillId);
    if (!row) return nullptr;
    SkillInstance* skill = nullptr;
    if (IsHero(unitGuid)) {
        skill = SetOrAddHeroSkill(row->groupId, row->level, originGroupId);
    } else {
        skill = CreateInstance(row, unitGuid, originGroupId);
        skillInstDic[skill->Guid] = skill;
        skillByUnitGuidDic[unitGuid].push_back(skill);
        // The unit is looked up by guid and may be absent; the skill is still listed then, just
        // without a recalculation.
        if (UnitInstance* unit = units_->GetUnitByGuid(unitGuid)) CalculateAttribute(*unit);
    }
    // Trigger 10 casts as part of the grant instead of waiting for a tick or an event.
    if (skill && !skill->isDestroy && skill->TriggerType() == 10) skill->UseSkill();
    return skill;
}

bool SkillManager::IsSingleSkill(int32_t groupId) const {
    // A line the player chooses and upgrades (active or passive) has one instance that levels up;
    // buffs granted by effects stack.
    if (!services_) return false;
    // The level 1 row speaks for the whole group. A group without such a row is treated as
    // stacking.
    ConfigRef<SkillConfigInfo> first = services_->GetSkillByGroupLevel(groupId, 1);
    return first && first->activeSkill > 0;
}

// With bulletsOnly, bullets are destroyed on the spot and other units of the skill are left alone;
// otherwise the units are just flagged dead. Each handle is resolved right before use, so one that
// no longer resolves is passed over.
void SkillManager::KillUnitsOf(int32_t skillGuid, bool bulletsOnly) {
    UnitManager::HandleList handles;
    units_->GetUnitBySkillGuid(skillGuid, handles);
    for (UnitHandle h : handles) {
        if (bulletsOnly) {
            if (BulletInstance* b = units_->BulletOf(h)) units_->DestroyBulletInstance(*b);
        } else if (UnitInstance* u = units_->Get(h)) {
            u->isDeath = true;
        }
    }
}

// Level 0 asks for the next level of a skill the hero has, or for level 1 of a new one. The result
// is the new or existing instance, the latter also when the upgrade is refused, and null when no
// row is found for a new one.
SkillInstance* SkillManager::SetOrAddHeroSkill(int32_t groupId, int32_t level, int32_t originGroupId) {
    if (!services_ || !units_) return nullptr;
    int32_t hero = HeroGuid();
    // Evolution: a super weapon replaces the active skills its precondition names.
    if (ConfigRef<DropSkillConfigInfo> drop = services_->LastSuperWeaponRow(groupId)) {
        for (const auto& [preGroup, leastLevel] : drop->precondition) {
            (void)leastLevel;
            SkillInstance* old = GetHeroSkillInstanceByGroupId(preGroup);
            // Passive skills named in the precondition stay; active ones lose their units and are
            // destroyed. The old pointer stays readable after DestroyInstance, which parks the
            // instance in graveyard_.
            if (!old || !old->IsActiveSkill()) continue;
            KillUnitsOf(old->Guid, false);
            DestroyInstance(*old);
        }
    }
    SkillInstance* result = nullptr;
    if (!IsSingleSkill(groupId)) {
        result = CreateInstance(services_->GetSkillByGroupLevel(groupId, std::max(level, 1)), hero, originGroupId);
        // A stacking skill goes into allHeroSkillList but not into heroSkillDic. It therefore
        // ticks and triggers, yet IsSkillMax and GetInstanceByGroupAndUnitGuid don't find it for
        // the hero.
        if (result) allHeroSkillList.push_back(result);
    } else if (SkillInstance* existing = GetHeroSkillInstanceByGroupId(groupId);
               existing && HasHeroSkill(groupId)) {
        result = existing;
        // This reference is bound to the old row, so it is read only before the row is swapped
        // below.
        const SkillConfigInfo& cur = *existing->skillConfigInfo;
        if (cur.level < cur.maxLevel) {
            // With the skill at level 2, a request of 0 looks up level 3 and a request of 4 looks
            // up level 4. A request of 2 finds a row that isn't higher, so nothing changes.
            int32_t next = level == 0 ? cur.level + 1 : level;
            ConfigRef<SkillConfigInfo> row = services_->GetSkillByGroupLevel(groupId, next);
            if (row && row->level > cur.level) {
                // A persistent weapon's units go only when the upgrade really happens, right
                // before the new level casts its own: a refused upgrade keeps the old ones.
                if (cur.effectType == 19) KillUnitsOf(existing->Guid, true);
                existing->skillConfigInfo = row;
                existing->UseSkill();
                // Read after the row swap, so the cool-down is that of the new level.
                existing->curTime = existing->GetCdTime();
            }
        }
    } else {
        result = CreateInstance(services_->GetSkillByGroupLevel(groupId, std::max(level, 1)), hero, originGroupId);
        if (result) {
            heroSkillDic.emplace_back(groupId, result);
            allHeroSkillList.push_back(result);
        }
    }
    // Runs after a refused upgrade too, which is harmless because CalculateAttribute rebuilds the
    // sums from zero instead of adding to them.
    if (UnitInstance* h = units_->PlayerUnitInstance()) CalculateAttribute(*h);
    return result;
}

// Loop skills are listed in loopSkillDic alone, not in the dictionaries of ordinary skills, and no
// attributes are recomputed here; StartSkill does that once at its end.
SkillInstance* SkillManager::CreateLoopSkill(int32_t skillId, int32_t unitGuid) {
    if (!services_) return nullptr;
    SkillInstance* skill = CreateInstance(services_->GetSkill(skillId), unitGuid, 0);
    if (skill) loopSkillDic[unitGuid].push_back(skill);
    return skill;
}

void SkillManager::StartLoopSkill(int32_t unitGuid) {
    auto it = loopSkillDic.find(unitGuid);
    if (it == loopSkillDic.end()) return;
    // Orders the rotation by the row's loopSkill number, so 3, 1, 2 becomes 1, 2, 3. The sort is
    // stable, so skills with equal numbers keep the order in which they were added.
    std::stable_sort(it->second.begin(), it->second.end(), [](const SkillInstance* a, const SkillInstance* b) {
        return a->skillConfigInfo->loopSkill < b->skillConfigInfo->loopSkill;
    });
    loopIndexDic[unitGuid] = 0;
    loopUseStateDic[unitGuid] = true;
}

void SkillManager::SetLoopUseState(int32_t unitGuid, bool ready) {
    // The check keeps units without a loop list from gaining an entry in loopUseStateDic.
    if (loopSkillDic.count(unitGuid)) loopUseStateDic[unitGuid] = ready;
}

// Gives a unit the skills of its config row: those with a loopSkill above 0 join its rotation and
// the others become ordinary skills. Ids without a row are skipped.
void SkillManager::StartSkill(UnitInstance& unit) {
    if (!unit.unitConfigInfo || !services_) return;
    // Monsters wait one full cool-down before their first timed skill, and take the skills the
    // hero's passives hand to every monster.
    const bool monster = unit.Type() == UnitType::Enemy;
    const int32_t guid = unit.Guid;
    const ConfigRef<UnitConfigInfo> row = unit.unitConfigInfo;  // adding skills may create units
    for (int32_t id : row->skillList) {
        ConfigRef<SkillConfigInfo> skillRow = services_->GetSkill(id);
        if (!skillRow) continue;
        SkillInstance* s = skillRow->loopSkill <= 0 ? SetOrAddSkillInstance(guid, id, 0) : CreateLoopSkill(id, guid);
        // Trigger 1 marks the timed skills; setting curTime to the full cool-down holds back their
        // first cast.
        if (monster && s && !s->isDestroy && s->TriggerType() == 1) s->ResetCDTime();
    }
    StartLoopSkill(guid);
    if (monster)
        if (UnitInstance* hero = units_ ? units_->PlayerUnitInstance() : nullptr) {
            // CalculateAttribute clears and refills enemyAddSkillIdList, which would invalidate a
            // loop running over the member itself.
            const std::vector<int32_t> granted = hero->enemyAddSkillIdList;  // a cast may recompute it
            for (int32_t id : granted) SetOrAddSkillInstance(guid, id, 0);
        }
    // The guid is resolved again instead of using `unit`, so nothing is computed if the unit
    // disappeared during the grants above.
    if (UnitInstance* u = units_ ? units_->GetUnitByGuid(guid) : nullptr) CalculateAttribute(*u);
}

// Releases at most one loop skill per unit by clearing its isWait. The unit's ready state is then
// false, and nothing more is released until SetLoopUseState or StartLoopSkill sets it again.
void SkillManager::CheckLoopSkill() {
    for (auto& [unitGuid, list] : loopSkillDic) {
        auto ready = loopUseStateDic.find(unitGuid);
        if (ready == loopUseStateDic.end() || !ready->second || list.empty()) continue;
        int32_t& pos = loopIndexDic[unitGuid];
        // DestroyInstance can shorten the list, so a stored position may lie beyond its end; it
        // then starts over at 0.
        if (pos < 0 || pos >= static_cast<int32_t>(list.size())) pos = 0;
        // The search runs from the stored position to the end without wrapping. With three skills
        // and position 2, a third skill that is still cooling down means no release in this check,
        // even if the first is ready.
        for (int32_t i = pos; i < static_cast<int32_t>(list.size()); ++i) {
            if (list[i]->curTime > 0) continue;
            list[i]->isWait = false;
            ready->second = false;
            pos = i + 1 >= static_cast<int32_t>(list.size()) ? 0 : pos + 1;
            break;
        }
    }
}

void SkillManager::Tick(float deltaTime) {
    // A hero skill's tick may destroy or add hero skills (evolution, granted skills): walk a copy,
    // whose destroyed entries stay readable until the safe point below.
    tickScratch_ = allHeroSkillList;
    for (SkillInstance* s : tickScratch_)
        if (!s->isDestroy) s->Tick(deltaTime);
    // Guids are copied because a tick can add or erase entries and so invalidate a map iterator.
    // Looking each one up again passes over skills destroyed meanwhile, and skills added during
    // the walk wait for the next Tick.
    keyScratch_.clear();
    for (const auto& [id, s] : skillInstDic) keyScratch_.push_back(id);
    for (int32_t id : keyScratch_) {
        auto it = skillInstDic.find(id);
        if (it != skillInstDic.end() && !it->second->isDestroy) it->second->Tick(deltaTime);
    }
    keyScratch_.clear();
    for (const auto& [unit, list] : loopSkillDic) keyScratch_.push_back(unit);
    for (int32_t unit : keyScratch_) {
        auto it = loopSkillDic.find(unit);
        if (it == loopSkillDic.end()) continue;
        // The size is read again in each round and the unit's list is found anew after each tick,
        // since a tick can change the list or remove it from the dictionary.
        for (size_t i = 0; i < it->second.size(); ++i) {
            SkillInstance* s = it->second[i];
            if (!s->isDestroy) s->Tick(deltaTime);
            it = loopSkillDic.find(unit);  // a tick may drop the unit's loop list
            if (it == loopSkillDic.end()) break;
        }
    }
    loopCheckInterval -= deltaTime;
    if (loopCheckInterval <= 0) {
        // The timer is set to 1 instead of having 1 added, so an overshoot is dropped: with 0.1
        // left and a step of 0.3, the next check is still a full 1 away.
        loopCheckInterval = 1;
        CheckLoopSkill();
    }
    // Only entries that already exist count down, since find adds none. The values may run below
    // zero.
    if (services_)
        for (int32_t id : services_->SoundSkillIds())
            if (auto it = skillSoundTimeDic.find(id); it != skillSoundTimeDic.end()) it->second -= deltaTime;
    // This must stay behind the three walks, which may still hold destroyed instances. Afterwards
    // tickScratch_ can name freed ones, so it must be refilled before it is read again.
    ReleaseDestroyed();
}

void SkillManager::ReleaseDestroyed() { graveyard_.clear(); }

// Can be called twice for one instance: the second call finds no entry in all_ and returns.
// Comparing the address as well as the guid makes sure that the entry found is this very object.
void SkillManager::DestroyInstance(SkillInstance& skill) {
    auto owned = all_.find(skill.Guid);
    if (owned == all_.end() || owned->second.get() != &skill) return;  // already gone
    skill.isDestroy = true;
    int32_t caster = skill.FromUnitGuid;
    // Membership in allHeroSkillList decides the branch, not the caster's guid, because loop
    // skills and ordinary unit skills are unlisted elsewhere.
    auto inHero = std::find(allHeroSkillList.begin(), allHeroSkillList.end(), &skill);
    if (inHero != allHeroSkillList.end()) {
        allHeroSkillList.erase(inHero);
        std::erase_if(heroSkillDic, [&](const auto& e) { return e.second == &skill; });
    } else {
        skillInstDic.erase(skill.Guid);
        if (auto it = skillByUnitGuidDic.find(caster); it != skillByUnitGuidDic.end())
            std::erase(it->second, &skill);
    }
    // A loop skill stays listed until its unit's loop list goes; drop it there too so no pass
    // ticks an instance that is about to be freed.
    for (auto& [unit, list] : loopSkillDic) std::erase(list, &skill);
    // Ownership moves to graveyard_ before the map entry is erased; erasing first would free the
    // instance while a caller is still using it.
    graveyard_.push_back(std::move(owned->second));
    all_.erase(owned);
    // Comes after the unlisting, so the recalculated sums no longer contain this skill's bonus.
    if (units_)
        if (UnitInstance* u = units_->GetUnitByGuid(caster)) CalculateAttribute(*u);
}

// Drops a unit's ordinary and loop skills together with its rotation state. Skills listed in
// allHeroSkillList are not touched.
void SkillManager::DestroyInstanceByUnitId(int32_t unitGuid) {
    if (auto it = skillByUnitGuidDic.find(unitGuid); it != skillByUnitGuidDic.end()) {
        // The list is moved out and its entry erased first, because DestroyInstance removes the
        // skill from that same dictionary entry and would otherwise shrink the list during the
        // walk.
        std::vector<SkillInstance*> list = std::move(it->second);
        skillByUnitGuidDic.erase(it);
        for (size_t i = list.size(); i-- > 0;) {
            skillInstDic.erase(list[i]->Guid);
            if (!list[i]->isDestroy) DestroyInstance(*list[i]);
        }
    }
    if (auto it = loopSkillDic.find(unitGuid); it != loopSkillDic.end()) {
        std::vector<SkillInstance*> list = std::move(it->second);
        loopSkillDic.erase(it);
        // Loop skills are retired directly instead of through DestroyInstance, so this part
        // triggers no attribute recalculation.
        for (SkillInstance* s : list)
            if (auto owned = all_.find(s->Guid); owned != all_.end()) {
                s->isDestroy = true;
                graveyard_.push_back(std::move(owned->second));
                all_.erase(owned);
            }
    }
    loopIndexDic.erase(unitGuid);
    loopUseStateDic.erase(unitGuid);
}

// --- queries ---------------------------------------------------------------------------------------------

SkillInstance* SkillManager::GetInstanceByGuid(int32_t id) const {
    auto it = all_.find(id);
    return it == all_.end() ? nullptr : it->second.get();
}

// Replaces the contents of `out`. For the hero it returns allHeroSkillList without any loop
// skills; for other units the ordinary skills come first, then the loop skills.
void SkillManager::GetInstancesByUnitGuid(int32_t unitGuid, std::vector<SkillInstance*>& out) const {
    out.clear();
    if (IsHero(unitGuid)) {
        out.insert(out.end(), allHeroSkillList.begin(), allHeroSkillList.end());
        return;
    }
    if (auto it = skillByUnitGuidDic.find(unitGuid); it != skillByUnitGuidDic.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    if (auto it = loopSkillDic.find(unitGuid); it != loopSkillDic.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
}

SkillInstance* SkillManager::GetInstanceByGroupAndUnitGuid(int32_t groupId, int32_t unitGuid) const {
    if (IsHero(unitGuid)) {
        // The hero is searched in heroSkillDic, which lacks stacking skills;
        // GetHeroSkillInstanceByGroupId searches the full hero list instead.
        for (const auto& [g, s] : heroSkillDic)
            if (g == groupId) return s;
        return nullptr;
    }
    if (auto it = skillByUnitGuidDic.find(unitGuid); it != skillByUnitGuidDic.end())
        for (SkillInstance* s : it->second)
            if (s->GroupId() == groupId) return s;
    if (auto it = loopSkillDic.find(unitGuid); it != loopSkillDic.end())
        for (SkillInstance* s : it->second)
            if (s->GroupId() == groupId) return s;
    return nullptr;
}

// A unit's loop skills don't count here, though GetInstanceByGroupAndUnitGuid would find them.
bool SkillManager::HasSkill(int32_t unitGuid, int32_t groupId) const {
    if (IsHero(unitGuid)) return HasHeroSkill(groupId);
    if (auto it = skillByUnitGuidDic.find(unitGuid); it != skillByUnitGuidDic.end())
        for (SkillInstance* s : it->second)
            if (s->GroupId() == groupId) return true;
    return false;
}

// Writes *skillId only when the group is found, so the caller's value survives a miss.
bool SkillManager::HasHeroSkill(int32_t groupId, int32_t* skillId) const {
    for (SkillInstance* s : allHeroSkillList)
        if (s->GroupId() == groupId) {
            if (skillId) *skillId = s->skillConfigInfo->id;
            return true;
        }
    return false;
}

bool SkillManager::IsSkillMax(int32_t groupId) const {
    for (const auto& [g, s] : heroSkillDic)
        if (g == groupId) return s->IsSkillMax();
    return false;
}

// True when the hero holds every group in the row's combine list. An empty list gives false, so a
// skill without ingredients is not a combination.
bool SkillManager::IsCombinationSuperSkill(int32_t groupId) const {
    if (!services_) return false;
    ConfigRef<DropSkillConfigInfo> drop = services_->GetDropByGroup(groupId);
    if (!drop) {
        Log::Error("DropSkill 表未找到 groupId = {0} 的对应配置！！！", groupId);
        return false;
    }
    if (drop->combine.empty()) return false;
    for (int32_t g : drop->combine)
        if (!HasHeroSkill(g)) return false;
    return true;
}

SkillInstance* SkillManager::GetHeroSkillInstanceByGroupId(int32_t groupId) const {
    for (SkillInstance* s : allHeroSkillList)
        if (s->GroupId() == groupId) return s;
    return nullptr;
}

// The returned reference points at a shared scratch list that the next call overwrites, including
// the call made by GetPlayerSpurtSkill. Copy it to keep it longer.
const std::vector<SkillInstance*>& SkillManager::GetPlayerActiveAndPassiveSkillList() {
    singleScratch_.clear();
    for (const auto& [g, s] : heroSkillDic) singleScratch_.push_back(s);
    return singleScratch_;
}

SkillInstance* SkillManager::GetPlayerSpurtSkill() {
    for (SkillInstance* s : GetPlayerActiveAndPassiveSkillList())
        if (s->EffectType() == 25) return s;
    return nullptr;
}

// Empties the hero's listings alone: the instances remain in all_ without the destroy flag, and
// GetInstanceByGuid still finds them.
void SkillManager::ClearPlayerSkill() {
    heroSkillDic.clear();
    allHeroSkillList.clear();
}

bool SkillManager::HasSkillEffect(int32_t unitGuid, int32_t effectType) const {
    if (IsHero(unitGuid)) {
        for (SkillInstance* s : allHeroSkillList)
            if (s->EffectType() == effectType) return true;
        return false;
    }
    if (auto it = skillByUnitGuidDic.find(unitGuid); it != skillByUnitGuidDic.end())
        for (SkillInstance* s : it->second)
            if (s->EffectType() == effectType) return true;
    return false;
}

// --- triggers --------------------------------------------------------------------------------------------

// Each trigger walks its own scratch list, one per nesting depth: a cast can create units whose
// skills fire triggers in turn, and the outer walk must not see its list change underneath it.
// The lists keep their storage, so no event allocates once the battle has warmed up.
class SkillManager::TriggerScope {
public:
    explicit TriggerScope(SkillManager& mgr) : mgr_(mgr) {
        // A list is added only when nesting goes deeper than before. Outer scopes keep pointers to
        // their lists, so triggerStack_ must be a container that leaves its elements in place when
        // it grows at the end.
        if (mgr_.triggerDepth_ >= mgr_.triggerStack_.size()) mgr_.triggerStack_.emplace_back();
        list_ = &mgr_.triggerStack_[mgr_.triggerDepth_++];
        list_->clear();
    }
    // Scopes must end in reverse order of their creation, which local variables guarantee; the
    // depth is then enough to tell which list is free.
    ~TriggerScope() { --mgr_.triggerDepth_; }
    std::vector<SkillInstance*>& list() { return *list_; }

private:
    SkillManager& mgr_;
    std::vector<SkillInstance*>* list_;
};

namespace {
// Flag and trigger type are tested right before each call, because an earlier cast in the same
// walk may have destroyed a later entry or given it a new row.
template <typename F>
void ForEachLive(const std::vector<SkillInstance*>& list, int32_t triggerType, F&& f) {
    for (size_t i = 0; i < list.size(); ++i) {
        SkillInstance* s = list[i];
        if (!s->isDestroy && s->TriggerType() == triggerType) f(*s);
    }
}
}  // namespace

void SkillManager::TriggerType2(UnitInstance& unit, const UnitInstance& other) {
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(unit.Guid, scope.list());
    ForEachLive(scope.list(), 2, [&](SkillInstance& s) {
        float p = s.skillConfigInfo->triggerParam1;
        // 0 accepts any unit type. A NaN or huge parameter becomes -1, since converting such a
        // float to an integer is undefined.
        int32_t want = std::isfinite(p) && std::fabs(p) < 1e9f ? static_cast<int32_t>(p) : -1;
        if (want == 0 || want == static_cast<int32_t>(other.Type())) s.UseSkillByCondition(0);
    });
}

void SkillManager::TriggerType3(UnitInstance& unit) {
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(unit.Guid, scope.list());
    ForEachLive(scope.list(), 3, [&](SkillInstance& s) {
        // One roll is drawn per matching skill, so several can cast on the same event. A larger
        // triggerParam1 makes a cast more likely.
        if (services_->Random100() <= s.skillConfigInfo->triggerParam1) s.UseSkill();
    });
}

void SkillManager::TriggerType6(UnitInstance& unit) {
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(unit.Guid, scope.list());
    ForEachLive(scope.list(), 6, [&](SkillInstance& s) {
        // The count is compared before it is raised: with a parameter of 3, three hits bring it to
        // 3 and the fourth casts. TriggerType7 raises first and casts on the third kill.
        if (s.skillConfigInfo->triggerParam1 <= static_cast<float>(s.beAttackCount)) {
            s.beAttackCount = 0;
            s.UseSkill();
        } else {
            ++s.beAttackCount;
        }
    });
}

void SkillManager::TriggerType7(UnitInstance& attacker, UnitInstance& target) {
    if (target.curHp > 0) return;
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(attacker.Guid, scope.list());
    ForEachLive(scope.list(), 7, [&](SkillInstance& s) {
        if (static_cast<float>(++s.killEnemyCount) >= s.skillConfigInfo->triggerParam1) {
            // Reset before the cast, so that kills counted while the cast runs belong to the next
            // round and are not wiped afterwards.
            s.killEnemyCount = 0;
            s.UseSkill();
        }
    });
}

void SkillManager::TriggerType8(UnitInstance& attacker, UnitInstance& target) {
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(attacker.Guid, scope.list());
    ForEachLive(scope.list(), 8, [&](SkillInstance& s) { s.UseSkill(&target); });
    // A hit by another unit of the My group also fires the hero's own trigger-8 skills. The hero
    // is excluded because the first walk has already covered them.
    if (attacker.Group != static_cast<int32_t>(UnitGroup::My) || IsHero(attacker.Guid)) return;
    TriggerScope heroScope(*this);
    heroScope.list() = allHeroSkillList;
    ForEachLive(heroScope.list(), 8, [&](SkillInstance& s) { s.UseSkill(&target); });
}

bool SkillManager::TriggerType9(UnitInstance& unit, int32_t amount) {
    // Health and shields are summed in 64 bits so that large shields can't overflow. With 30
    // health and shields of 20, a hit of 49 returns false and a hit of 50 goes on to the skills.
    int64_t guard = unit.curHp;
    for (const auto& [k, v] : unit.curShieldDic) guard += v;
    if (amount < guard) return false;
    bool used = false;
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(unit.Guid, scope.list());
    ForEachLive(scope.list(), 9, [&](SkillInstance& s) {
        if (s.isUsedOnce || s.isRemove) return;
        s.UseSkill();
        used = true;
    });
    // True when at least one skill was cast, which tells the caller that the blow was answered.
    return used;
}

void SkillManager::TriggerType12(UnitInstance& unit) {
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(unit.Guid, scope.list());
    ForEachLive(scope.list(), 12, [&](SkillInstance& s) { s.UseSkill(); });
}

void SkillManager::TriggerType13(UnitInstance& unit, int32_t change) {
    TriggerScope scope(*this);
    GetInstancesByUnitGuid(unit.Guid, scope.list());
    ForEachLive(scope.list(), 13, [&](SkillInstance& s) {
        // The parameter is cut to a whole number before the comparison, so 2.9 matches a change of
        // 2.
        if (static_cast<int32_t>(s.skillConfigInfo->triggerParam1) == change) s.UseSkill();
    });
}

void SkillManager::TriggerType14And15(float& keepMovingTime, float& keepStandingTime) {
    TriggerScope scope(*this);
    scope.list() = allHeroSkillList;
    ForEachLive(scope.list(), 14, [&](SkillInstance& s) {
        if (keepMovingTime >= s.skillConfigInfo->triggerParam1) {
            // The caller's timer is cleared before the cast, so the first match uses it up. With 3
            // on the timer and skills asking for 3 and then 2, the first casts and the second
            // compares 0 with 2.
            keepMovingTime = 0;
            s.UseSkill();
        }
    });
    // Walks the same snapshot again: skills gained from the casts above are not in it, and
    // destroyed ones are skipped.
    ForEachLive(scope.list(), 15, [&](SkillInstance& s) {
        if (keepStandingTime >= s.skillConfigInfo->triggerParam1) {
            keepStandingTime = 0;
            s.UseSkill();
        }
    });
}

void SkillManager::TriggerType16() {
    TriggerScope scope(*this);
    scope.list() = allHeroSkillList;
    ForEachLive(scope.list(), 16, [&](SkillInstance& s) {
        // Each instance keeps its own count, so a parameter of 2 casts on every second call,
        // counted from when that skill was gained.
        if (static_cast<float>(++s.curLevelUpCount) >= s.skillConfigInfo->triggerParam1) {
            s.curLevelUpCount = 0;
            s.UseSkill();
        }
    });
}

// --- passive additions -------------------------------------------------------------------------------------

void SkillManager::CalculateAttribute(UnitInstance& u) {
    // The list is the shared heroScratch_, so nothing called in the loop below may lead back into
    // this method; that would replace the list during the walk.
    std::vector<SkillInstance*>& list = heroScratch_;
    GetInstancesByUnitGuid(u.Guid, list);
    // The sums are cleared and built anew from the living skills, so a destroyed or upgraded skill
    // leaves no remainder behind.
    u.curHpLimitAdd = u.curHpLimitAddRate = 0;
    u.curAttackAdd = 0;
    u.curAttackAddRate = 0;
    u.curAddDefence = u.curAddDefenceRate = 0;
    u.curAddSelfSpeed = u.curAddSelfSpeedRate = 0;
    u.curAddChildSpeed = u.curAddChildSpeedRate = 0;
    u.curRangeAddRate = u.curDurationRate = 0;
    u.curReduceCdTime = u.curReduceCdRate = 0;
    u.curAddPickUpRange = u.curAddPickUpRangeRate = 0;
    u.curAddExp = u.curAddExpRate = u.curAddCoin = u.curAddCoinRate = 0;
    u.extraAddHpDic.Clear();
    u.extraAddHpRateDic.Clear();
    u.enemyAddSkillIdList.clear();
    for (SkillInstance* s : list) {
        if (s->isDestroy) continue;
        const SkillConfigInfo& r = *s->skillConfigInfo;
        // Most effects read just the first entry of each list. The flags keep an empty list from
        // being indexed and let its bonus fall away.
        const bool h1 = !r.effectParam1.empty(), h2 = !r.effectParam2.empty(), h3 = !r.effectParam3.empty();
        const float p1 = h1 ? static_cast<float>(r.effectParam1[0]) : 0;
        const float p2 = h2 ? static_cast<float>(r.effectParam2[0]) : 0;
        const float p3 = h3 ? r.effectParam3[0] : 0;
        auto add = [](float& to, bool has, float v) {
            if (has) to += v;
        };
        switch (r.effectType) {
            case 7:
                // The bonus applies if 1 or 2 occurs anywhere in the first list; the rate then
                // comes from the second list and the flat amount from the third.
                if (std::find_if(r.effectParam1.begin(), r.effectParam1.end(),
                                 [](int32_t v) { return v == 1 || v == 2; }) != r.effectParam1.end()) {
                    add(u.curHpLimitAddRate, h2, p2);
                    add(u.curHpLimitAdd, h3, p3);
                }
                break;
            // The order is reversed compared with cases 14, 15 and 21 to 24: here the rate is in
            // the first list and the flat amount in the second.
            case 9: add(u.curReduceCdTime, h2, p2); add(u.curReduceCdRate, h1, p1); break;
            case 10: add(u.curRangeAddRate, h1, p1); break;
            case 11: add(u.curDurationRate, h1, p1); break;
            case 13:
                // Added as an integer, because a detour through float would round large attack
                // values.
                if (h1) u.curAttackAdd += r.effectParam1[0];
                add(u.curAttackAddRate, h2, p2);
                break;
            case 14: add(u.curAddChildSpeed, h1, p1); add(u.curAddChildSpeedRate, h2, p2); break;
            case 15: add(u.curAddSelfSpeed, h1, p1); add(u.curAddSelfSpeedRate, h2, p2); break;
            case 21: add(u.curAddPickUpRange, h1, p1); add(u.curAddPickUpRangeRate, h2, p2); break;
            case 22: add(u.curAddDefence, h1, p1); add(u.curAddDefenceRate, h2, p2); break;
            case 23: add(u.curAddExp, h1, p1); add(u.curAddExpRate, h2, p2); break;
            case 24: add(u.curAddCoin, h1, p1); add(u.curAddCoinRate, h2, p2); break;
            case 35:
                // The larger value wins instead of being summed: a row with 15 over a stored 10
                // gives 15.
                if (h1) u.killLineValue = std::max(u.killLineValue, p1);
                if (h2) u.killLineRate = std::max(u.killLineRate, p2);
                break;
            case 36:
                // Attack bonus that shrinks with speed, up to a cap. With parameters 100, 2 and
                // 30, a speed of 10 gives 100 / 10 * 2 = 20, while a speed of 5 gives 40 and is
                // capped at 30.
                if (h1 && h2 && h3) {
                    float speed = u.GetRealSpeed();
                    // A standing unit would divide by zero: the bonus is then simply the cap.
                    double bonus = speed > 0 ? std::min(static_cast<double>(p1) / speed * p2, static_cast<double>(p3)) : p3;
                    // The fraction is cut off. The bound of 2e9 lies just under the 32-bit limit,
                    // so the conversion itself can't overflow, and a result beyond it adds
                    // nothing.
                    if (std::isfinite(bonus) && std::fabs(bonus) < 2e9) u.curAttackAdd += static_cast<int32_t>(bonus);
                }
                break;
            case 38:
                // The third list holds ids, and each gets the same flat and rate bonus. Amounts
                // add up across skills, and an id listed twice gets them twice.
                for (float k : r.effectParam3) {
                    if (!std::isfinite(k) || std::fabs(k) > 2e9f) continue;
                    int32_t id = static_cast<int32_t>(k);
                    if (h1) u.extraAddHpDic.At(id) += p1;
                    if (h2) u.extraAddHpRateDic.At(id) += p2;
                }
                break;
            case 42:
                // The whole list is appended with duplicates kept, so two such skills naming one
                // id make StartSkill grant it to a monster twice.
                u.enemyAddSkillIdList.insert(u.enemyAddSkillIdList.end(), r.effectParam1.begin(), r.effectParam1.end());
                break;
            default: break;
        }
    }
}

}  // namespace horde::battle
