#pragma once
// What the units need from the battle they run in: tables, asset loading, the view, the roots,
// the crowd simulator, the grid, the level's scaling and the hero's heading. The battle manager
// answers through BattleUnitHost; tests answer with a small stand-in, so the units are tested
// without a battle scene. Every operation has a harmless default where a battle might not offer it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "battle/ConfigRecords.h"
#include "battle/TableManager.h"
#include "battle/units/BattleUtilsSpawn.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/crowd/CrowdSimulator.h"
#include "battle/units/UnitSkillHooks.h"

namespace horde::battle {

class CellGridManager;
class UnitInstance;

class UnitHost {
public:
    using AssetCallback = std::function<void(std::shared_ptr<engine::TemplateAsset>)>;

    virtual ~UnitHost() = default;

    virtual const TableManager* Tables() const { return nullptr; }
    // Table rows; by default from Tables().
    virtual ConfigRef<UnitConfigInfo> GetUnitConfigInfo(int32_t templateId) const {
        const TableManager* t = Tables();
        return t ? t->GetUnitConfigInfo(templateId) : nullptr;
    }
    virtual ConfigRef<HeroConfigInfo> GetHeroConfigInfo(int32_t heroId) const {
        const TableManager* t = Tables();
        return t ? t->GetHeroConfigInfo(heroId) : nullptr;
    }
    // Moves on whenever the battle starts or ends: a load answered under an older epoch is stale.
    virtual uint64_t Epoch() const = 0;
    // Answers at once with a template loaded before in this battle, later otherwise; null when the
    // asset is missing. May never answer once the battle is gone.
    virtual void GetAsset(std::string_view address, AssetCallback callback) = 0;

    virtual int32_t HeroId() const { return 0; }
    virtual int32_t BaseHp() const { return 0; }
    virtual int32_t BaseAttack() const { return 0; }
    virtual bool HasArchives() const { return false; }
    virtual float GameLevelHp() const { return 0; }
    virtual float GameLevelAttack() const { return 0; }
    virtual engine::Vector2 HeroForwardNormalized() const { return {1, 0}; }

    virtual engine::Transform* MainRoot() const { return nullptr; }
    virtual engine::Transform* RecyclePoolRoot() const { return nullptr; }
    virtual engine::Vector2 CameraRigPosition() const { return {}; }
    // Half the view's world size; (0, 0) when there is no view (no border bounce then).
    virtual engine::Vector2 ViewHalfSize() const { return {}; }
    // Whether the point is on screen; everything is when there is no view.
    virtual bool IsInScreen(engine::Vector2 p) const {
        (void)p;
        return true;
    }
    virtual engine::Transform* BulletRoot() const { return MainRoot(); }

    virtual CellGridManager* Grid() { return nullptr; }
    virtual engine::crowd::CrowdSimulator* Crowd() { return nullptr; }
    virtual engine::Random* Random() { return nullptr; }

    // The hero's object is placed: the battle may leave its start state.
    virtual void InitFinish() {}

    // Skills (until the skill manager offers them these answer "no skill").
    // The damage factor of the skill instance `skillGuid`; false when there is no such skill.
    virtual bool CreatingSkill(int32_t skillGuid, ConfigRef<SkillConfigInfo>& out) const {
        (void)skillGuid;
        (void)out;
        return false;
    }
    // The id of the unit that cast skill instance `skillGuid`; 0 when unknown.
    virtual int32_t CreatingSkillCaster(int32_t skillGuid) const {
        (void)skillGuid;
        return 0;
    }
    // Where the caster of skill instance `skillGuid` stood when the instance was made; false when
    // there is no such skill.
    virtual bool CreatingSkillParentPos(int32_t skillGuid, engine::Vector2& out) const {
        (void)skillGuid;
        (void)out;
        return false;
    }
    // The unit holds a skill of that effect type (17: frozen).
    virtual bool HasSkillEffect(const UnitInstance& unit, int32_t effectType) const {
        (void)unit;
        (void)effectType;
        return false;
    }
    // The hero has a freezing skill in effect.
    virtual bool HeroHasFrozenSkill() const { return false; }
    virtual void StartSkill(UnitInstance& unit) { (void)unit; }
    // A bullet, item or monster has died: its death triggers fire and its skills go.
    virtual void UnitDied(UnitInstance& unit) { (void)unit; }
    // --- monsters (defaults: no battle around them) ---------------------------------------------------
    // The view, spawn band and level type the appear rules use.
    virtual BattleUtils::SpawnView EnemySpawnView() const { return {.center = CameraRigPosition()}; }
    virtual ConfigRef<LevelBaseConfigInfo> LevelConfig() const { return nullptr; }
    virtual bool IsBattleOver() const { return false; }
    // A death that counts as a kill.
    virtual void AddKillMonsterCount() {}
    virtual void BossDeath(int32_t templateId) { (void)templateId; }
    virtual void AddReward(int32_t type, int32_t id, int32_t amount) {
        (void)type;
        (void)id;
        (void)amount;
    }
    virtual void AddExp(int32_t amount) { (void)amount; }
    virtual void BoxDropSkill(int32_t type, float value) { (void)type; (void)value; }
    virtual void PlayMonsterHitSound() {}
    // On-death skills of the unit, then its skills torn down.
    virtual void TriggerDeathSkills(int32_t unitId) { (void)unitId; }
    virtual void DestroySkillsOf(int32_t unitId) { (void)unitId; }
    // Scripts: the boss bar and the boss info panel.
    virtual void RefreshBossHp() {}
    virtual void SetTargetInfoVisible(bool visible) { (void)visible; }
    // --- items ---------------------------------------------------------------------------------------
    // Scripts: start the tutorial step `plotId`.
    virtual void TriggerGuidePlot(int32_t plotId) { (void)plotId; }

    // A green healing number over a unit.
    virtual void ShowHeal(const UnitInstance& unit, int32_t amount) {
        (void)unit;
        (void)amount;
    }

    // --- hits and damage ------------------------------------------------------------------------
    // The skills' side of hits; null: no unit holds a skill and no trigger fires.
    virtual UnitSkillHooks* Skills() { return nullptr; }
    // The floor of a blow as a fraction of the attack (the battle table's minDamageRate).
    virtual float MinDamageRate() const {
        const TableManager* t = Tables();
        return t ? t->minDamageRate : 0.0f;
    }
    // A boss phase: the collision passes test all pairs instead of the grid's.
    virtual bool IsBossTime() const { return false; }
    // Adds to the battle's damage statistics of a skill group.
    virtual void SetDamageDic(int32_t skillGroupId, int32_t damage) {
        (void)skillGroupId;
        (void)damage;
    }
    // The red damage number over a unit.
    virtual void ShowDamage(const UnitInstance& unit, int32_t amount) {
        (void)unit;
        (void)amount;
    }
    // The hero was hit (vibration, hit effect); its hit-point bar needs a refresh.
    virtual void PlayerHurt() {}
    virtual void UpdatePlayerUiHp() {}
};

}  // namespace horde::battle
