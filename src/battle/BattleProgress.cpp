// The battle manager's progression: experience and level-ups, the skill draws of a level-up and of
// a chest, the rewards picked up and the damage dealt per skill group.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "battle/GameLevelCall.h"
#include "battle/BattleManager.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

using GameFramework::Log;
namespace GL = script::GameLevelUtils;

namespace {


// Sums that never overflow (an overflowing int is undefined): they stop at the int's bounds.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    // Both operands are widened before the addition: INT32_MAX + 1 becomes 2147483648 in 64 bits
    // and is clamped back to 2147483647. Adding first and widening later would already have
    // overflowed.
    const int64_t sum = int64_t{a} + int64_t{b};
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// A real turned into an int: floor, NaN as 0, out of range at the bounds.
int32_t FloorToInt(double v) {
    // This test comes first because every comparison with NaN is false: NaN would pass both bound
    // checks below and reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    v = std::floor(v);
    // The bounds are tested before the cast, since casting an out-of-range double is undefined.
    // Floor rounds towards minus infinity, so -2.5 gives -3, not -2.
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// A chest's ordinary list repeats a group once per level it can still gain; a table with an absurd
// level span must not make that list unbounded.
constexpr int64_t kMaxLevelsLeft = 1000;

// A key or value from a script table as a whole number: an integer, an integral real or a decimal
// text; false for anything else.
bool ReadWholeNumber(const lua::LuaValue& v, int32_t& out) {
    if (const lua_Integer* i = v.TryGet<lua_Integer>()) {
        if (*i < INT32_MIN || *i > INT32_MAX) return false;
        out = static_cast<int32_t>(*i);
        return true;
    }
    if (const double* d = v.TryGet<double>()) {
        // The range test is written negated so that NaN fails it too. It also has to precede the
        // cast below; 2.5 is then refused because its floor differs from it.
        if (!(*d >= INT32_MIN && *d <= INT32_MAX) || std::floor(*d) != *d) return false;
        out = static_cast<int32_t>(*d);
        return true;
    }
    if (const std::string* s = v.TryGet<std::string>()) {
        const char* first = s->data();
        const char* last = first + s->size();
        auto [end, ec] = std::from_chars(first, last, out);
        // The whole text must be consumed: "12" passes, while "12x" stops at the x and fails. In
        // that case out may already hold 12, so callers must not read it after a false result.
        return ec == std::errc() && end == last && !s->empty();
    }
    return false;
}

// Names a refused key for the log. Text is quoted so that the key "7x" can be told from a number.
std::string Describe(const lua::LuaValue& v) {
    if (const std::string* s = v.TryGet<std::string>()) return "\"" + *s + "\"";
    if (const double* d = v.TryGet<double>()) return std::to_string(*d);
    if (v.Is<bool>()) return "a boolean";
    if (v.Is<lua::LuaTable>()) return "a table";
    return "a value";
}

bool InList(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Puts progress back to the start of a battle: level 0, no experience, nothing offered or
// collected. With the sound timer at 0, the first coins picked up play their sound at once.
void BattleManager::ResetProgress() {
    curLevel = 0;
    curExp = 0;
    ChooseDropList.clear();
    existList.clear();
    dropList.clear();
    boxDropList.clear();
    chestDropCoin = 0;
    rewardDic.clear();
    damageDic.clear();
    curAddCoinSoundTime = 0;
}

// Draws from low up to but not including high, so Draw(0, 100) gives 0 to 99. The installed source
// comes first, then the world's random, then a local one.
int32_t BattleManager::Draw(int32_t low, int32_t high) {
    // An empty range answers low and consumes no random number.
    if (high <= low) return low;
    int32_t v;
    if (drawSource_) {
        v = drawSource_(low, high);
    } else if (engine::World* w = world()) {
        v = w->random().Range(low, high);
    } else {
        // Static, so that successive draws advance through one sequence; a new object on each call
        // would begin again from the same start.
        static engine::Random fallback{1};
        v = fallback.Range(low, high);
    }
    // An installed source that answers out of range must not index past a list.
    return std::clamp(v, low, high - 1);
}

// Draws without replacement: the value leaves one list and joins the other, so it can come up
// again only if the source list held it more than once.
int32_t BattleManager::MoveRandomElement(std::vector<int32_t>& from, std::vector<int32_t>& to) {
    // An empty source changes neither list and uses no draw. A round that lands here simply adds
    // nothing.
    if (from.empty()) return 0;
    const int32_t i = Draw(0, static_cast<int32_t>(from.size()));
    const int32_t value = from[static_cast<size_t>(i)];
    from.erase(from.begin() + i);
    to.push_back(value);
    return value;
}

// ---------------------------------------------------------------------------------------------
// Experience and level-ups

int32_t BattleManager::GetLevelUpExpLimit() const {
    // A level past the end of the list keeps using the last entry, and a negative one the first.
    // With {10, 20, 30}, level 0 needs 10, level 2 needs 30 and so does level 7.
    if (!tableMgr_ || tableMgr_->LevelUpExp.empty()) return 0;
    const IntList& list = tableMgr_->LevelUpExp;
    const size_t last = list.size() - 1;
    const size_t at = curLevel < 0 ? 0 : std::min(static_cast<size_t>(curLevel), last);
    return list[at];
}

// Adds experience, lets CheckLevelUp spend it, then refreshes the bar. With limits {10, 20}, level
// 0 and 4 held, adding 9 makes 13: level 1 is reached, 3 remain and the bar shows 3/20 = 0.15.
void BattleManager::AddExp(int32_t exp) {
    if (!initialised_ || IsGameOver()) return;
    if (!tableMgr_ || tableMgr_->LevelUpExp.empty()) {
        // No level can be reached: the experience is kept, the bar stays empty.
        Log::Error("BattleManager: levelUpExp is empty; no level-up is possible");
        curExp = SaturatingAdd(curExp, exp);
        CallScript(GL::refreshExp, 0.0);
        return;
    }
    curExp = SaturatingAdd(curExp, exp);
    CheckLevelUp();
    if (!initialised_) return;  // a script ended the battle meanwhile
    // Read only after CheckLevelUp, because the bar has to be measured against the limit of the
    // level just reached.
    const int32_t need = GetLevelUpExpLimit();
    // A level that needs nothing is full; dividing by it would give infinity or a negative bar.
    const double fraction = need > 0 ? static_cast<double>(curExp) / static_cast<double>(need) : 1.0;
    CallScript(GL::refreshExp, fraction);
}

// Gains at most one level per call; experience beyond the price stays in curExp. The calls to
// skills and scripts on the way may end the battle, which is why initialised_ is tested again
// between the steps.
void BattleManager::CheckLevelUp() {
    if (!initialised_ || IsGameOver()) return;
    if (!tableMgr_ || tableMgr_->LevelUpExp.empty()) {
        Log::Error("BattleManager: levelUpExp is empty; no level-up is possible");
        return;
    }
    // Taken before curLevel moves, so that the price subtracted below is that of the level being
    // left.
    const int32_t need = GetLevelUpExpLimit();
    if (curExp < need) return;
    // Runs before anything is changed, so whatever it triggers still sees the old level and the
    // unspent experience.
    if (skillMgr_) skillMgr_->TriggerType16();
    if (!initialised_) return;
    ChangeToPauseState();
    curLevel = SaturatingAdd(curLevel, 1);
    // A negative entry is a data error; it must not hand out experience.
    curExp -= std::max(need, 0);
    // The first level-up of a player who has not passed the guide stage offers a fixed list
    // instead of a draw. The script is asked only at level 1, as the level test comes first.
    if (curLevel == 1 && !CallScript<bool>(GL::getIsPassGuideStage)) {
        ChooseDropList = tableMgr_->NewPlayerGuideSkills;
    } else {
        RandomSkill();
    }
    if (!initialised_) return;
    CallScript(GL::openSelectSkillView);
    if (!initialised_) return;
    CallScript(GL::refreshLevel, curLevel);
    if (!initialised_) return;
    ChangeCameraSize();
}

// ---------------------------------------------------------------------------------------------
// The level-up draw

bool BattleManager::IsFillPrecondition(const DropSkillConfigInfo& row) const {
    // A row without a precondition passes even when there is no skill manager. Otherwise each
    // listed group must be held at its least level or above: with {101: 5, 202: 1}, a hero holding
    // 101 at level 4 fails whatever 202 is.
    if (row.precondition.empty()) return true;
    if (!skillMgr_ || skillMgr_->GetPlayerSkillList().empty()) return false;
    for (const auto& [group, leastLevel] : row.precondition) {
        const SkillInstance* held = skillMgr_->GetHeroSkillInstanceByGroupId(group);
        if (!held || !held->skillConfigInfo || held->skillConfigInfo->level < leastLevel) return false;
    }
    return true;
}

// Sorts the drop table into super weapons the hero lacks and ordinary groups. It does not remove
// duplicates, so a group with several qualifying rows is listed once for each. Both outputs are
// cleared first, so an early return leaves no older entries behind.
void BattleManager::CaculateDropList(std::vector<int32_t>& superList, std::vector<int32_t>& ordinaryList) {
    superList.clear();
    ordinaryList.clear();
    if (!tableMgr_ || !skillMgr_) return;
    ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig();
    // Without a level configuration both limits are 0: no new active or passive group can be
    // listed, but owned groups and super weapons still can.
    const int32_t activeMax = level ? level->activeSkillNum : 0;
    const int32_t passiveMax = level ? level->passiveSkillNum : 0;
    // The hero's skills do not change during the walk (the stage query only reads).
    int32_t active = 0;
    int32_t passive = 0;
    for (const SkillInstance* s : skillMgr_->GetPlayerSkillList()) {
        if (s->IsActiveSkill()) ++active;
        else if (s->IsPassiveSkill()) ++passive;
    }
    for (const auto& [id, row] : tableMgr_->GetAllDropTable()) {
        if (!row || !skillMgr_) continue;
        const int32_t g = row->groupId;
        const bool owned = skillMgr_->HasHeroSkill(g);
        // A group already at its highest level has nothing left to gain and is dropped before the
        // scripts are asked.
        if (owned && skillMgr_->IsSkillMax(g)) continue;
        // The stage is asked for each row: the scripts' answer may depend on nothing we know.
        if (CallScript<int32_t>(GL::getLastStageId) < row->unlockLevel || !IsFillPrecondition(*row)) continue;
        if (!skillMgr_) return;  // the script ended the battle
        // Super weapons skip the slot limits. One that is already owned falls to the next branch
        // and is treated like any other upgrade, which needs no free slot either.
        if (row->isSuperWeapon && !owned) {
            superList.push_back(g);
        } else if (owned) {
            ordinaryList.push_back(g);
        } else {
            // The hero's combination rules out the group (as the skill manager's IsCombinationSuperSkill
            // judges it, by the group's first row), looked up through the table's index: the walk is
            // over a row of the group, so the row exists and the lookup stays silent.
            ConfigRef<DropSkillConfigInfo> groupRow = tableMgr_->GetDropSkillConfigInfoByGroupId(g);
            // The empty test is needed because all_of is true for an empty list; without it each
            // group that names no combination would be ruled out.
            if (groupRow && !groupRow->combine.empty() &&
                std::all_of(groupRow->combine.begin(), groupRow->combine.end(),
                            [this](int32_t c) { return skillMgr_->HasHeroSkill(c); }))
                continue;
            // A group without a level-1 row cannot be given (the table logs it).
            ConfigRef<SkillConfigInfo> first = tableMgr_->GetSkillConfigInfoByGroupIdAndLevel(g, 1);
            if (!first) continue;
            // A new group needs a free slot of its own kind. With six active slots all taken, a
            // new active group is left out while a passive one may still enter. Any other
            // activeSkill value is not offered.
            if ((first->activeSkill == 1 && active < activeMax) || (first->activeSkill == 2 && passive < passiveMax))
                ordinaryList.push_back(g);
        }
    }
}

// Fills ChooseDropList with the choices of a level-up. Three pools feed three rounds: missing
// super weapons, owned groups that can still rise, and new groups. Drawn entries leave their pool,
// and if all pools stay empty the level's fallback items are offered instead.
void BattleManager::RandomSkill() {
    // These member lists are working space shared with BoxDropSkill. Each user refills them before
    // reading, so nothing in them is meant to last between draws.
    std::vector<int32_t>& superList = superScratch_;
    std::vector<int32_t>& ordinaryList = ordinaryScratch_;
    CaculateDropList(superList, ordinaryList);
    existList.clear();
    dropList.clear();
    // Tested only now because CaculateDropList calls the scripts, which may end the battle. The
    // offer is emptied so that no earlier choice can still be picked.
    if (!initialised_ || !tableMgr_) {
        ChooseDropList.clear();
        return;
    }
    if (skillMgr_) {
        for (const SkillInstance* s : skillMgr_->GetPlayerActiveAndPassiveSkillList()) {
            // Each owned group enters once, and only while it can still gain a level.
            if (s->IsSkillMax() || InList(existList, s->GroupId())) continue;
            existList.push_back(s->GroupId());
        }
    }
    // An owned group is offered as an upgrade from the owned list only.
    std::erase_if(ordinaryList, [this](int32_t g) { return InList(existList, g); });

    for (int round = 0; round < 3; ++round) {
        const int32_t a = Draw(0, 100);
        // The comparison includes the limit: with dropSuperWeapon at 20, the draws 0 to 20 pass,
        // which is 21 of 100. When no super weapon is left, the round goes on to the other pools.
        if (a <= tableMgr_->dropSuperWeapon && !superList.empty()) {
            MoveRandomElement(superList, dropList);
        } else if (ordinaryList.empty()) {
            // The owned pool may be empty as well; then this round adds nothing and fewer than
            // three choices are offered.
            MoveRandomElement(existList, dropList);
        } else {
            // A second, independent draw decides between an upgrade and a new group. A new group
            // is also the answer when nothing owned can rise, and that list is known to be filled
            // here.
            const int32_t b = Draw(0, 100);
            if (b <= tableMgr_->dropExistSkill && !existList.empty()) MoveRandomElement(existList, dropList);
            else MoveRandomElement(ordinaryList, dropList);
        }
    }
    // The fallback is not limited to three: each usable fullFall template adds one choice,
    // represented by the group of its first skill. ChooseSkill later finds its way from that group
    // back to the template.
    if (dropList.empty()) {
        if (ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig()) {
            for (int32_t templateId : level->fullFall) {
                ConfigRef<UnitConfigInfo> unit = tableMgr_->GetUnitConfigInfo(templateId);
                if (!unit) {
                    Log::Error("BattleManager: fullFall template {0} is not in the Entity table", templateId);
                    continue;
                }
                if (unit->skillList.empty()) continue;
                if (ConfigRef<SkillConfigInfo> skill = tableMgr_->GetSkillConfigInfo(unit->skillList.front()))
                    dropList.push_back(skill->groupId);
            }
        }
    }
    ChooseDropList = dropList;
}

// Offers a choice in the way a level-up does, with pause and selection view, but without spending
// experience or raising the level.
void BattleManager::FreeRandomSkill() {
    if (!initialised_) return;
    ChangeToPauseState();
    RandomSkill();
    if (!initialised_) return;
    CallScript(GL::openSelectSkillView);
}

// Only replaces the offered choices. It neither pauses nor opens the view, and it does not consult
// IsReRandom itself.
void BattleManager::ReRandomSkill() {
    if (!initialised_) return;
    RandomSkill();
}

bool BattleManager::IsReRandom() {
    PlayerInstance* player = unitMgr_ ? unitMgr_->Player() : nullptr;
    return player && player->IsReRandom();
}

void BattleManager::AddReRandomCount() {
    if (PlayerInstance* player = unitMgr_ ? unitMgr_->Player() : nullptr) player->AddReRandomCount();
}

void BattleManager::CreateFallbackItem(int32_t templateId) { CreateUnit(templateId); }

// Applies one offered choice. The index counts from 1, as Lua lists do: with {101, 205, 300} on
// offer, index 2 gives group 205.
void BattleManager::ChooseSkill(int32_t index) {
    if (!initialised_) return;
    // A stale or doubled answer of the scripts (the list was already applied) must give nothing.
    if (index < 1 || static_cast<size_t>(index) > ChooseDropList.size()) {
        Log::Warning("BattleManager: choice {0} refused; {1} choices are offered", index, ChooseDropList.size());
        return;
    }
    const int32_t g = ChooseDropList[static_cast<size_t>(index) - 1];
    // Emptied before anything is given, so a second answer for the same offer meets a list of size
    // 0 and is refused above.
    ChooseDropList.clear();
    ConfigRef<SkillConfigInfo> first = tableMgr_ ? tableMgr_->GetSkillConfigInfoByGroupIdAndLevel(g, 1) : nullptr;
    if (!first) return;  // logged by the table: nothing can be given
    // A value of 0 or less marks a fallback item rather than a hero skill, so a unit is created
    // instead of a skill being given.
    if (first->activeSkill <= 0) {
        ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig();
        if (!level) return;
        for (int32_t templateId : level->fullFall) {
            ConfigRef<UnitConfigInfo> unit = tableMgr_ ? tableMgr_->GetUnitConfigInfo(templateId) : nullptr;
            if (!unit) continue;
            for (int32_t skillId : unit->skillList) {
                // The template is found by the id of the group's level-1 skill. Each match creates
                // its item, so two templates listing the same skill both appear.
                if (skillId == first->id && initialised_) CreateFallbackItem(templateId);
            }
        }
        return;
    }
    // New and already owned groups go through this same call, as the offer mixes the two.
    if (skillMgr_) skillMgr_->SetOrAddHeroSkill(g, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Chests

int32_t BattleManager::GetCombineSuperSkillGroupId(const SkillConfigInfo& skillConfigInfo) const {
    // Answers with the first super weapon in table order that this active skill helps to form,
    // that the hero lacks and whose precondition is met; 0 if there is none. If group 900 needs
    // {101: 5, 202: 1}, the active skill 101 finds 900, while a passive 202 gets 0 at once.
    if (skillConfigInfo.activeSkill != 1 || !tableMgr_ || !skillMgr_) return 0;
    for (const auto& [id, row] : tableMgr_->GetAllDropTable()) {
        if (!row || !row->isSuperWeapon || skillMgr_->HasHeroSkill(row->groupId)) continue;
        // Contains ties the weapon to this very skill. It also keeps out rows with an empty
        // precondition, which IsFillPrecondition alone would let through.
        if (!row->precondition.Contains(skillConfigInfo.groupId) || !IsFillPrecondition(*row)) continue;
        return row->groupId;
    }
    return 0;
}

// A chest draws only on what the hero holds: super weapons those skills can form, and further
// levels for them. No new ordinary group comes from here.
void BattleManager::CaculateBoxDropList(std::vector<int32_t>& superList, std::vector<int32_t>& ordinaryList) {
    superList.clear();
    ordinaryList.clear();
    if (!skillMgr_) return;
    for (const SkillInstance* s : skillMgr_->GetPlayerActiveAndPassiveSkillList()) {
        if (!s->skillConfigInfo) continue;
        const int32_t super = GetCombineSuperSkillGroupId(*s->skillConfigInfo);
        // Two active skills can lead to the same super weapon, so it is listed just once.
        if (super > 0 && !InList(superList, super)) superList.push_back(super);
        if (s->IsSkillMax()) continue;
        // The copies act as weight and as limit. A skill at level 2 of 5 stands in the list three
        // times: it is likelier than one at level 4, and one chest can draw it no more than three
        // times.
        const int64_t left = int64_t{s->skillConfigInfo->maxLevel} - int64_t{s->skillConfigInfo->level};
        ordinaryList.insert(ordinaryList.end(), static_cast<size_t>(std::min(left, kMaxLevelsLeft)), s->GroupId());
    }
}

// Pays a chest in order: coins, drawn skills, then fallback items for rounds left without a skill.
// The results are kept in chestDropCoin and boxDropList, both filled before the turntable view is
// opened.
void BattleManager::BoxDropSkill(int32_t skillCount, float coinRate) {
    if (!initialised_) return;
    // During the victory wait the pause is refused (Over is final) but a boss's chest still pays.
    ChangeToPauseState();
    ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig();
    const int32_t low = level ? level->dropCoinMin : 0;
    const int32_t high = level ? level->dropCoinMax : 0;
    // An upper bound at or below the lower one (a data slip) gives the least amount.
    const int32_t drawn = high > low ? Draw(low, high) : low;
    // The rate is applied before rounding down, so 15 coins at a rate of 1.5 make 22.5 and pay 22.
    const int32_t coins = FloorToInt(static_cast<double>(drawn) * static_cast<double>(coinRate));
    chestDropCoin = coins;
    AddReward(coinType, coinId, coins);
    if (!initialised_) return;

    boxDropList.clear();
    std::vector<int32_t>& superList = superScratch_;
    std::vector<int32_t>& ordinaryList = ordinaryScratch_;
    CaculateBoxDropList(superList, ordinaryList);
    const int32_t dropBoxSuperWeapon = tableMgr_ ? tableMgr_->dropBoxSuperWeapon : 0;
    // Stops early once both lists are used up; the rounds not served are counted as missing
    // further down.
    for (int32_t i = 0; i < skillCount && (!superList.empty() || !ordinaryList.empty()); ++i) {
        if (superList.empty()) {
            MoveRandomElement(ordinaryList, boxDropList);
        } else if (ordinaryList.empty()) {
            MoveRandomElement(superList, boxDropList);
        } else if (Draw(0, 100) > dropBoxSuperWeapon) {
            MoveRandomElement(ordinaryList, boxDropList);
        } else {
            MoveRandomElement(superList, boxDropList);
        }
    }
    // Skills are given after all the draws, so the lists reflect what the hero held at opening.
    // The manager is tested at each step, which stops the loop should it go away during a grant.
    for (size_t i = 0; i < boxDropList.size() && skillMgr_; ++i) skillMgr_->SetOrAddHeroSkill(boxDropList[i], 0, 0);

    // With five rounds asked and three skills drawn, two fallback items are due. A skillCount of 0
    // or less gives no round at all.
    const int64_t missing = int64_t{skillCount} - static_cast<int64_t>(boxDropList.size());
    for (int64_t i = 0; i < missing && initialised_ && level && tableMgr_; ++i) {
        // No fallback item to give: the round gives nothing.
        if (level->fullFall.empty()) break;
        const int32_t pick = Draw(0, static_cast<int32_t>(level->fullFall.size()));
        const int32_t templateId = level->fullFall[static_cast<size_t>(pick)];
        ConfigRef<UnitConfigInfo> unit = tableMgr_->GetUnitConfigInfo(templateId);
        if (!unit) {
            Log::Error("BattleManager: fullFall template {0} is not in the Entity table", templateId);
            // A round that fails here is not repeated, so the chest may end with fewer entries
            // than skillCount.
            continue;
        }
        if (unit->skillList.empty()) continue;
        ConfigRef<SkillConfigInfo> skill = tableMgr_->GetSkillConfigInfo(unit->skillList.front());
        if (!skill) continue;
        boxDropList.push_back(skill->groupId);
        CreateFallbackItem(templateId);
    }
    if (!initialised_) return;
    CallScript(GL::openTurntableView);
}

// ---------------------------------------------------------------------------------------------
// Rewards and damage

void BattleManager::AddReward(int32_t itemType, int32_t itemId, int32_t itemNum) {
    // The entry starts at 0 if it is new. The sum is stored before the scripts are called, so
    // refreshCoin already sees the new amount.
    int32_t& amount = rewardDic[itemType][itemId];
    amount = SaturatingAdd(amount, itemNum);
    if (itemType != coinType || itemId != coinId) return;
    CallScript(GL::refreshCoin);
    // While the timer is above 0, coins are counted without a sound. It is set again before
    // playSound runs, not after.
    if (curAddCoinSoundTime <= 0) {
        curAddCoinSoundTime = tableMgr_ ? tableMgr_->addCoinSoundInterval : 0;
        CallScript(GL::playSound, tableMgr_ ? tableMgr_->addCoinSoundId : 0.0f);
    }
}

// Looks up with find so that asking creates no entry. This is the collected amount alone, without
// the hero's bonus that GetReward adds after the battle.
int32_t BattleManager::GetCoinNum() const {
    auto type = rewardDic.find(coinType);
    if (type == rewardDic.end()) return 0;
    auto id = type->second.find(coinId);
    return id == type->second.end() ? 0 : id->second;
}

std::vector<BattleManager::RewardEntry> BattleManager::GetReward() const {
    std::vector<RewardEntry> out;
    const UnitInstance* hero = unitMgr_ ? unitMgr_->PlayerUnitInstance() : nullptr;
    for (const auto& [type, ids] : rewardDic) {
        for (const auto& [id, n] : ids) {
            int32_t num = n;
            // Once the game is over, the coin row includes the hero's bonus: 200 coins with
            // curAddCoin 30 and a rate of 10 become 200 + 30 + 20 = 250. Only the copy changes, so
            // asking repeatedly does not add the bonus again.
            if (type == coinType && id == coinId && IsGameOver() && hero) {
                const double sum = static_cast<double>(hero->curAddCoin) + n +
                                   static_cast<double>(hero->curAddCoinRate) * n / 100.0;
                num = FloorToInt(sum);
            }
            out.push_back({type, id, num});
        }
    }
    return out;
}

void BattleManager::SetDamageDic(int32_t groupId, int32_t addDamage) {
    int32_t& sum = damageDic[groupId];
    sum = SaturatingAdd(sum, addDamage);
}

// Turns damage into whole percentages. Each share is cut down to an integer and the last group
// takes what remains: three groups with 10 damage each get 33, 33 and 34.
std::map<int32_t, int32_t> BattleManager::GetDamageRateDic() const {
    std::map<int32_t, int32_t> shares;
    double total = 0;
    for (const auto& [group, damage] : damageDic) total += damage;
    int32_t given = 0;
    size_t left = damageDic.size();
    for (const auto& [group, damage] : damageDic) {
        if (--left == 0) {
            // Nothing dealt at all: nobody has a share to be left over.
            shares[group] = total > 0 ? 100 - given : 0;
            break;
        }
        // With damage dealt, a group before the last shows at least 1: 1 out of 1000 is 0.1
        // percent, which would be cut to 0.
        const int32_t share = total > 0 ? std::max(1, static_cast<int32_t>(damage / total * 100.0)) : 0;
        shares[group] = share;
        given += share;
    }
    if (skillMgr_) {
        for (const SkillInstance* s : skillMgr_->GetPlayerActiveAndPassiveSkillList()) {
            // Active skills that have dealt nothing are shown with 0. try_emplace leaves a share
            // computed above untouched.
            if (s->IsActiveSkill()) shares.try_emplace(s->GroupId(), 0);
        }
    }
    return shares;
}

namespace {

// Walks a script table for both restore methods. A bad key costs only its own entry, and a text
// key such as "7" is read as 7.
template <typename F>
void ForEachNumberEntry(const lua::LuaTable& table, const char* what, F&& visit) {
    // A nil table counts as empty, so restoring from it leaves the cleared dictionary empty.
    if (table.IsNil() || !table.State()) return;
    table.ForEach([&](const lua::LuaValue& key, const lua::LuaValue& value) {
        int32_t k = 0;
        if (!ReadWholeNumber(key, k)) {
            Log::Warning("BattleManager: {0} key {1} is not a whole number; skipped", what, Describe(key));
            return;
        }
        visit(k, value);
    });
}

}  // namespace

// Replaces the rewards instead of adding to them, and tells the scripts nothing. The expected
// shape is type, then id, then amount: {[1] = {[2] = 50}} becomes rewardDic[1][2] = 50.
void BattleManager::RestoreRewardDic(const lua::LuaTable& table) {
    rewardDic.clear();
    ForEachNumberEntry(table, "reward type", [this](int32_t type, const lua::LuaValue& ids) {
        const lua::LuaTable* inner = ids.TryGet<lua::LuaTable>();
        if (!inner) {
            Log::Warning("BattleManager: rewards of type {0} are not a table; skipped", type);
            return;
        }
        ForEachNumberEntry(*inner, "reward id", [this, type](int32_t id, const lua::LuaValue& amount) {
            int32_t n = 0;
            if (!ReadWholeNumber(amount, n)) {
                Log::Warning("BattleManager: reward {0}/{1} amount is not a whole number; skipped", type, id);
                return;
            }
            // The type's entry is created only here, with a readable amount, so a type whose
            // amounts were all refused leaves no empty map behind.
            rewardDic[type][id] = n;
        });
    });
}

// The flat counterpart of RestoreRewardDic: group to damage, replacing what was there. An
// unreadable amount skips that group only.
void BattleManager::RestoreDamageDic(const lua::LuaTable& table) {
    damageDic.clear();
    ForEachNumberEntry(table, "damage group", [this](int32_t group, const lua::LuaValue& damage) {
        int32_t n = 0;
        if (!ReadWholeNumber(damage, n)) {
            Log::Warning("BattleManager: damage of group {0} is not a whole number; skipped", group);
            return;
        }
        damageDic[group] = n;
    });
}

// ---------------------------------------------------------------------------------------------
// The hero's skills as the scripts see them

bool BattleManager::HasSkill(int32_t groupId) const { return skillMgr_ && skillMgr_->HasHeroSkill(groupId); }

// HasHeroSkill writes the id through the pointer; 0 means that the hero does not hold the group.
int32_t BattleManager::GetSkillId(int32_t groupId) const {
    int32_t id = 0;
    if (skillMgr_ && skillMgr_->HasHeroSkill(groupId, &id)) return id;
    return 0;
}

namespace {

// Collects the ids of the held skills that pass the given test. These are the ids of configuration
// rows, not group ids, and a skill without its row is left out.
template <typename Keep>
std::vector<int32_t> HeroSkillIds(SkillManager* skills, Keep keep) {
    std::vector<int32_t> out;
    if (!skills) return out;
    for (const SkillInstance* s : skills->GetPlayerActiveAndPassiveSkillList())
        if (s->skillConfigInfo && keep(*s)) out.push_back(s->skillConfigInfo->id);
    return out;
}

}  // namespace

std::vector<int32_t> BattleManager::GetPlayerActiveSkill() const {
    return HeroSkillIds(skillMgr_.get(), [](const SkillInstance& s) { return s.IsActiveSkill(); });
}

std::vector<int32_t> BattleManager::GetPlayerPassiveSkill() const {
    return HeroSkillIds(skillMgr_.get(), [](const SkillInstance& s) { return s.IsPassiveSkill(); });
}

std::vector<int32_t> BattleManager::GetPlayerCanLevelUpSkill() const {
    return HeroSkillIds(skillMgr_.get(), [](const SkillInstance& s) { return !s.IsSkillMax(); });
}

// Answers 0 when there is no dash skill as well as when it is ready, so 0 alone does not prove
// that one exists. The scripts never get a negative or non-finite number.
float BattleManager::GetSpurtSkillCd() const {
    SkillInstance* dash = skillMgr_ ? skillMgr_->GetPlayerSpurtSkill() : nullptr;
    if (!dash || !std::isfinite(dash->curTime)) return 0;
    return std::max(dash->curTime, 0.0f);
}

void BattleManager::UseSpurtSkill() {
    if (!initialised_) return;
    SkillInstance* dash = skillMgr_ ? skillMgr_->GetPlayerSpurtSkill() : nullptr;
    // A dash still cooling down is refused here, so repeated calls do not restart its cooldown.
    if (!dash || dash->isDestroy || dash->curTime > 0) return;
    dash->UseSkill();
    // Using the skill may destroy it; the cooldown is started afterwards, and only if it still
    // exists.
    if (!dash->isDestroy) dash->ResetCDTime();
}

}  // namespace horde::battle
