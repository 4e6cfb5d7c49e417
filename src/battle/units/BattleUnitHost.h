/*
 * Declares one object that serves both the units' and the hero's interface, so the two sides see
 * the same battle. Its only member is a reference to that battle; answers are worked out or
 * forwarded at the time of the call, and some requests go on to the scripts. The sender to the
 * phone's native side is kept apart from this, shared by all hosts and set from outside. The
 * definitions are spread over several source files by the kind of caller.
 */
#pragma once
// The live battle as the units' host and the hero's: every answer comes from the BattleManager
// that owns the unit manager.
#include <functional>
#include <string_view>

#include "battle/units/HeroHost.h"
#include "battle/units/UnitHost.h"

namespace horde::battle {

// A forward declaration is enough for a reference member, so users of this header do not pull in
// the battle's own.
class BattleManager;

class BattleUnitHost final : public UnitHost, public HeroHost {
public:
    // The battle must outlive the host, which keeps only the reference.
    explicit BattleUnitHost(BattleManager& battle) : battle_(battle) {}

    // --- the hero's side (BattleHeroHost.cpp) --------------------------------------------------------

    engine::Vector2 InputAxes() const override;
    bool IsBossPhase() const override;
    int32_t LevelType() const override;
    HeroMoveBounds HeroMoveMax() const override;
    engine::Transform* CameraParentTransform() const override;
    engine::Transform* ItemRoot() const override;
    std::string HandEquip() const override;
    bool IsHandRight() const override;
    bool IsSkillEditor() const override;
    std::vector<int32_t> DefaultSkillList() const override;
    const HeroSave* SavedHero() const override;
    void SetOrAddSkillInstance(int32_t unitGuid, int32_t skillId, int32_t originGroup) override;
    void TriggerType14And15(PlayerInstance& player) override;
    void FreeRandomSkill() override;
    int32_t RebirthCount() const override;
    int32_t AdRebirthCount() const override;
    void ArchivesProgress() override;
    bool GetIsPassGuideStage() override;
    void ChangeToPauseState() override;
    void OpenResurrectionView() override;
    void ChangeToOverState(bool pass) override;
    void SendDataToNative(std::string_view funcName, std::string_view data) override;
    // The hit model's calls reach the hero.
    void PlayerHurt() override;
    void UpdatePlayerUiHp() override;

    // How the battle reaches the phone's native side (installed by the program's wiring; unset,
    // nothing is sent).
    using NativeSender = std::function<void(std::string_view funcName, std::string_view data)>;
    // Static, so one call serves every host, including those built later.
    static void SetNativeSender(NativeSender sender);

    // --- every unit's side -------------------------------------------------------------------------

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
    // Not null, as it is the address of an object the battle returns by reference; Random can be
    // null.
    engine::crowd::CrowdSimulator* Crowd() override;
    engine::Random* Random() override;
    void InitFinish() override;
    // True only when the skill instance is found; otherwise out keeps what the caller put there.
    bool CreatingSkill(int32_t skillGuid, ConfigRef<SkillConfigInfo>& out) const override;
    // Returns 0 when the skill is not found, which looks the same as a skill whose FromUnitGuid is
    // 0.
    int32_t CreatingSkillCaster(int32_t skillGuid) const override;
    bool HasSkillEffect(const UnitInstance& unit, int32_t effectType) const override;
    void StartSkill(UnitInstance& unit) override;
    void UnitDied(UnitInstance& unit) override;
    // On-death skills and skill tear-down by unit id.
    void TriggerDeathSkills(int32_t unitId) override;
    // Call after TriggerDeathSkills: the on-death skills are among those removed.
    void DestroySkillsOf(int32_t unitId) override;
    // What items ask (BattleUnitHostItem.cpp).
    bool CreatingSkillParentPos(int32_t skillGuid, engine::Vector2& out) const override;
    // A std::exception from the script is caught and logged, so the caller carries on.
    void TriggerGuidePlot(int32_t plotId) override;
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
    // The battle's skill manager seen through the hooks interface; null when there is none.
    UnitSkillHooks* Skills() override;
    bool IsBossTime() const override;
    void ShowDamage(const UnitInstance& unit, int32_t amount) override;
    // Progression (BattleUnitHostProgress.cpp).
    void AddReward(int32_t type, int32_t id, int32_t amount) override;
    void AddExp(int32_t amount) override;
    void BoxDropSkill(int32_t type, float value) override;
    void SetDamageDic(int32_t skillGroupId, int32_t damage) override;

private:
    // Constness stops at the reference: const methods may still change the battle through it. A
    // reference member also rules out assigning one host to another.
    BattleManager& battle_;
};

}  // namespace horde::battle
