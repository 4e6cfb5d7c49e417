// The grid's reads of the live battle, apart from the grid itself so that the grid links (and is
// tested) without a battle.
#include "battle/BattleManager.h"
#include "battle/CellGridManager.h"

namespace horde::battle {

void CellGridManager::Init() {
    float margin = 0;
    if (const TableManager* tables = battle_ ? battle_->TableMgr() : nullptr)
        margin = static_cast<float>(tables->monsterRefreshDistancePt);
    float w = battle_ ? battle_->GetWorldViewWidthHalf() : 0.0f;
    float h = battle_ ? battle_->GetWorldViewHeightHalf() : 0.0f;
    Init(w, h, margin);
    RefreshRigPosition();
}

void CellGridManager::RefreshRigPosition() {
    engine::Transform* rig = battle_ ? battle_->CameraParentTransform() : nullptr;
    if (!rig) return;
    engine::Vector3 p = rig->position();
    if (std::isfinite(p.x) && std::isfinite(p.y)) rig_ = {p.x, p.y};
}

}  // namespace horde::battle
