#pragma once
// The live battle as the units' host: every answer comes from the BattleManager that owns the
// unit manager.
#include "battle/units/UnitHost.h"

namespace horde::battle {

class BattleManager;

class BattleUnitHost final : public UnitHost {
public:
    explicit BattleUnitHost(BattleManager& battle) : battle_(battle) {}

    const TableManager* Tables() const override;
    uint64_t Epoch() const override;
    void GetAsset(std::string_view address, AssetCallback callback) override;
    int32_t HeroId() const override;
    int32_t BaseHp() const override;
    int32_t BaseAttack() const override;
    bool HasArchives() const override;
    void ShowHeal(const UnitInstance& unit, int32_t amount) override;
    float GameLevelHp() const override;
    float GameLevelAttack() const override;
    engine::Vector2 HeroForwardNormalized() const override;
    engine::Transform* MainRoot() const override;
    engine::Transform* RecyclePoolRoot() const override;
    engine::Vector2 CameraRigPosition() const override;
    CellGridManager* Grid() override;
    engine::crowd::CrowdSimulator* Crowd() override;
    engine::Random* Random() override;
    void InitFinish() override;
    bool CreatingSkill(int32_t skillGuid, ConfigRef<SkillConfigInfo>& out) const override;
    int32_t CreatingSkillCaster(int32_t skillGuid) const override;
    bool HasSkillEffect(const UnitInstance& unit, int32_t effectType) const override;
    void StartSkill(UnitInstance& unit) override;
    void UnitDied(UnitInstance& unit) override;
    engine::Vector2 ViewHalfSize() const override;
    bool IsInScreen(engine::Vector2 p) const override;
    engine::Transform* BulletRoot() const override;
    // Monsters (BattleUnitHostEnemy.cpp).
    BattleUtils::SpawnView EnemySpawnView() const override;
    ConfigRef<LevelBaseConfigInfo> LevelConfig() const override;
    bool IsBattleOver() const override;
    void AddKillMonsterCount() override;
    void BossDeath(int32_t templateId) override;
    void PlayMonsterHitSound() override;
    void RefreshBossHp() override;
    void SetTargetInfoVisible(bool visible) override;
    UnitSkillHooks* Skills() override;
    bool IsBossTime() const override;
    void ShowDamage(const UnitInstance& unit, int32_t amount) override;

private:
    BattleManager& battle_;
};

}  // namespace horde::battle
