#include "battle/states/BossBattleState.h"

#include "battle/BattleManager.h"
#include "battle/LevelManager.h"

namespace horde::battle {

void BossBattleState::OnEnter() {
    BattleManager& battle = Battle();
    LevelManager* level = battle.LevelMgr();
    // Back from a pause inside the fight: it is already open.
    if (!level || level->isBossTime) return;
    level->isBossTime = true;
    battle.OpenBossFight();
    appearPosition_ = battle.FirstBossAppearPosition();
    // The countdown starts before the marker is placed: a marker whose asset is answered at once
    // must show for the whole countdown.
    warningShowTime = kWarningSeconds;
    isWarning = true;
    PlaceWarning(appearPosition_);
}

void BossBattleState::PlaceWarning(engine::Vector3 position) {
    if (engine::Transform* marker = appearWarningTrans.Get()) {
        marker->gameObject()->SetActive(true);
        marker->SetPosition(position);
        return;
    }
    if (warningRequest_ != 0) return;  // the first load is still on its way; it places the marker
    BattleManager& battle = Battle();
    warningRequest_ = battle.Epoch();
    battle.GetAsset(BattleManager::kBossWarningAddress, [this, &battle](std::shared_ptr<engine::TemplateAsset> prefab) {
        warningRequest_ = 0;
        if (!prefab || appearWarningTrans.Get()) return;
        engine::GameObject* marker = prefab->Instantiate(battle.MainRoot());
        if (!marker) return;
        appearWarningGo = marker;
        appearWarningTrans = marker->transform();
        marker->transform()->SetLocalScale(engine::Vector3::One());
        marker->transform()->SetRotation(engine::Quaternion::Identity());
        marker->transform()->SetPosition(appearPosition_);
        // The countdown may have ended before the marker arrived: then it stays hidden.
        marker->SetActive(isWarning);
    });
}

void BossBattleState::EndWarning() {
    isWarning = false;
    BattleManager& battle = Battle();
    engine::Vector3 position = appearPosition_;
    if (engine::Transform* marker = appearWarningTrans.Get()) {
        position = marker->position();
        marker->gameObject()->SetActive(false);
    }
    if (LevelManager* level = battle.LevelMgr()) level->CreateBoss(position.x, position.y, position.z);
}

void BossBattleState::OnUpdate(float deltaTime) {
    if (isWarning) {
        warningShowTime -= deltaTime;
        if (warningShowTime <= 0) EndWarning();
    }
    BattleManager& battle = Battle();
    if (!battle.IsInitialised() || Machine().CurrentState() != this) return;
    battle.StepCrowd();
    battle.ReadInputAxes();
    battle.TickSaveTimer(deltaTime);
    battle.TickUnits(deltaTime);
    battle.TickSkills(deltaTime);
    battle.TickSoundTimers(deltaTime);
}

}  // namespace horde::battle
