// The battle manager's work that goes through the unit manager: the hero, the enemies, bosses.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "battle/BattleManager.h"
#include "battle/CellGridManager.h"
#include "battle/FragmentManager.h"
#include "battle/JumpNumberManager.h"
#include "battle/LevelManager.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

namespace {

// A NaN or infinite component makes the whole vector unusable, so callers fall back or skip
// instead of passing it on to transforms and UI positions.
bool Finite(engine::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Never undefined when the bounds cross (a view wider than the level): the lower bound wins.
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

// A script error is logged and swallowed here, so a sound that fails to play cannot interrupt the
// battle step that asked for it.
void PlaySound(int32_t id) {
    try {
        script::LuaManager::CallLuaFunc(script::GameLevelUtils::Table, script::GameLevelUtils::playSound, id);
    } catch (const std::exception& e) {
        GameFramework::Log::Exception("GameLevelUtils.playSound failed: {0}", e.what());
    }
}

}  // namespace

void BattleManager::CreateSubManagers() {
    // The deleter is written out here because deleting a UnitManager needs its complete type,
    // which this file includes. Construction only hands over a reference to this object; the unit
    // and grid managers are initialised separately, through InitUnits and InitGrid.
    unitMgr_ = Owned<UnitManager>(std::make_unique<UnitManager>(*this).release(),
                                  [](UnitManager* p) { std::default_delete<UnitManager>{}(p); });
    skillMgr_ = std::make_unique<SkillManager>(*this);
    levelMgr_ = std::make_unique<LevelManager>(*this);
    jumpNumberMgr_ = std::make_unique<JumpNumberManager>(*this);
    cellGridMgr_ = Owned<CellGridManager>(std::make_unique<CellGridManager>(*this).release(),
                                          [](CellGridManager* p) { std::default_delete<CellGridManager>{}(p); });
    fragmentMgr_ = std::make_unique<FragmentManager>(*this);
}

void BattleManager::InitUnits() {
    if (unitMgr_) unitMgr_->Init();
}

void BattleManager::UnInitUnits() {
    if (unitMgr_) unitMgr_->UnInit();
}

void BattleManager::InitGrid() {
    if (cellGridMgr_) cellGridMgr_->Init();
}

void BattleManager::UnInitGrid() {
    if (cellGridMgr_) cellGridMgr_->UnInit();
}

void BattleManager::TickUnits(float deltaTime) {
    Trace("units");
    if (unitMgr_) unitMgr_->Tick(deltaTime);
}

void BattleManager::TickOverUnits(float deltaTime) {
    Trace("over units");
    if (!unitMgr_) return;
    unitMgr_->TickPlayer(deltaTime);
    // The pointer is tested again before each pass, so if a tick leads to the manager being
    // released, the remaining passes are skipped.
    if (unitMgr_) unitMgr_->TickEnemy(deltaTime);
    if (unitMgr_) unitMgr_->TickAllItem(deltaTime);
}

bool BattleManager::HeroAlive() const {
    // A missing hero counts as not alive here, while HeroHp reports 1 in the same case. Code that
    // must tell "not arrived yet" from "dead" cannot rely on this result alone.
    const UnitInstance* hero = unitMgr_ ? unitMgr_->PlayerUnitInstance() : nullptr;
    return hero && !hero->isDeath;
}

// Before the hero has arrived the hero-relative rules use the unit manager's stand-in position.
engine::Vector3 BattleManager::HeroPosition() const {
    if (!unitMgr_) return {};
    const engine::Vector2 p = unitMgr_->GetPlayerPosition();
    // A non-finite position becomes the origin, so callers such as CreateUnit and
    // FirstBossAppearPosition get usable coordinates.
    if (!Finite(p)) return {};
    return {p.x, p.y, 0};
}

int32_t BattleManager::HeroHp() const {
    const UnitInstance* hero = unitMgr_ ? unitMgr_->PlayerUnitInstance() : nullptr;
    // No hero record yet: nothing is known to be dead.
    return hero ? hero->curHp : 1;
}

// Moves the camera rig after the hero, by level type: type 3 follows on both axes within the level
// manager's corners, type 2 follows on y with x held at 0, and other types leave the rig where it
// is. Nothing moves until the rig, hero, level manager and level config all exist.
void BattleManager::CameraMove() {
    engine::Transform* rig = cameraParent_.Get();
    const UnitInstance* hero = unitMgr_ ? unitMgr_->PlayerUnitInstance() : nullptr;
    ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig();
    if (!rig || !hero || !levelMgr_ || !level || !Finite(hero->goPosition)) return;
    const engine::Vector2 p = hero->goPosition;
    if (level->levelType == 3) {
        const engine::Vector2 tl = levelMgr_->cameraTopLeft;
        const engine::Vector2 br = levelMgr_->cameraBottomRight;
        // The top edge has the larger y, so the y bounds are passed bottom first. With corners
        // (-5, 8) and (5, -8), a hero at (7, -10) puts the rig at (5, -8).
        rig->SetPosition({Clamp(p.x, tl.x, br.x), Clamp(p.y, br.y, tl.y), 0});
    } else if (level->levelType == 2) {
        rig->SetPosition({0, p.y, 0});
    }
}

void BattleManager::OpenBossFight() {
    Trace("open boss fight");
    ConfigRef<LevelBaseConfigInfo> level = CurLevelConfig();
    // Enemies are killed before the obstacles are created, so the obstacles are set up after the
    // field has been cleared. Level type 3 gets no obstacles at this point.
    if (unitMgr_) unitMgr_->KillAllEnemy(false);
    if (unitMgr_ && level && level->levelType != 3) unitMgr_->CreateAllObstacle(level->width, level->height);
    if (level && !level->bossSound.empty()) PlaySound(level->bossSound[0]);
}

engine::Vector3 BattleManager::FirstBossAppearPosition() const {
    // The bosses enter where the hero stands until the enemies' own appear rule places them.
    return HeroPosition();
}

void BattleManager::ClearForVictory() {
    if (unitMgr_) unitMgr_->ClearAllBullet();
    if (unitMgr_) unitMgr_->ClearAllItem();
}

void BattleManager::ClearEnemies() {
    if (unitMgr_) unitMgr_->ClearAllEnemy();
}

void BattleManager::HeroRebirth(bool isAdRebirth) {
    if (!initialised_) return;
    PlayerInstance* player = unitMgr_ ? unitMgr_->Player() : nullptr;
    // This is a reference, so the decrement below changes the counter that was chosen. The two
    // allowances are separate: with AdRebirthCount at 0, an ad revival is refused even if
    // RebirthCount is 2.
    int32_t& count = isAdRebirth ? AdRebirthCount : RebirthCount;
    if (!player || count <= 0 || !player->IsDead(*unitMgr_)) {
        GameFramework::Log::Warning("BattleManager: revival refused (left {0}, hero dead {1})", count,
                                    player && player->IsDead(*unitMgr_));
        return;
    }
    // The revival is paid for only after every check has passed, so a refusal costs nothing.
    // ArchivesProgress comes last and therefore sees both the reduced counter and the revived
    // hero.
    --count;
    player->SetHeroRebirth(*unitMgr_);
    ArchivesProgress();
}

bool BattleManager::CheckPlayerDeath() { return unitMgr_ && unitMgr_->CheckPlayerDeath(); }

int32_t BattleManager::GetEnemyCount() const {
    // The result is the length of the handle list; unlike in SumBossHp, the handles are not
    // resolved to units first.
    const UnitManager::HandleList* enemies = unitMgr_ ? unitMgr_->GetUnitByType(UnitType::Enemy) : nullptr;
    return enemies ? static_cast<int32_t>(enemies->size()) : 0;
}

namespace {

// Adds up one health value, picked by hpOf, over the live units of every template in the current
// boss list, so the maximum and current sums cover the same units.
template <typename F>
int64_t SumBossHp(const UnitManager* units, const LevelManager* level, F hpOf) {
    if (!units || !level) return 0;
    int64_t sum = 0;
    std::vector<int32_t> seen;  // a handful of templates: a list beats a set
    for (int32_t templateId : level->curBossList) {
        // A template may be listed more than once, but its lookup already returns all its units.
        // For the list {7, 7, 9}, with two units of 7 at 100 and 200 and one of 9 at 50, the sum
        // is 350, not 650.
        if (std::find(seen.begin(), seen.end(), templateId) != seen.end()) continue;
        seen.push_back(templateId);
        const UnitManager::HandleList* list = units->GetUnitByTemplateId(templateId);
        if (!list) continue;
        for (UnitHandle h : *list) {
            // A handle that no longer resolves to a unit adds nothing.
            if (const UnitInstance* unit = units->Get(h)) sum += hpOf(*unit);
        }
    }
    return sum;
}

}  // namespace

int64_t BattleManager::GetBossMaxHpSum() const {
    // Each value is widened before it is added, so two bosses of 1,500,000,000 give 3,000,000,000,
    // which would not fit in 32 bits.
    return SumBossHp(unitMgr_.get(), levelMgr_.get(), [](const UnitInstance& u) { return int64_t{u.GetMaxHp()}; });
}

int64_t BattleManager::GetBossCurHpSum() const {
    return SumBossHp(unitMgr_.get(), levelMgr_.get(), [](const UnitInstance& u) { return int64_t{u.curHp}; });
}

engine::Vector3 BattleManager::GetUnitUiPos(engine::Vector2 rectSize, int32_t templateId) const {
    const UnitManager::HandleList* list = unitMgr_ ? unitMgr_->GetUnitByTemplateId(templateId) : nullptr;
    if (!list) return {};
    for (UnitHandle h : *list) {
        const UnitInstance* unit = unitMgr_->Get(h);
        // The first unit of the template with a usable position decides the result. If there is
        // none, the zero vector is returned, which a caller cannot tell from a real position at
        // zero.
        if (!unit || !Finite(unit->goPosition)) continue;
        return GetRectPos(rectSize, {unit->goPosition.x, unit->goPosition.y, 0});
    }
    return {};
}

void BattleManager::CreateUnit(int32_t unitConfigId) {
    if (!unitMgr_) return;
    UnitInstanceParam param;
    param.templateId = unitConfigId;
    param.skillGuid = -1;
    param.group = static_cast<int32_t>(UnitGroup::Other);
    param.appearPos = HeroPosition();
    unitMgr_->CreateInstance(param);
}

}  // namespace horde::battle
