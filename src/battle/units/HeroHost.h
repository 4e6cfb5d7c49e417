#pragma once
// What the hero needs from its battle beyond what every unit needs (UnitHost): the input and the
// dash heading, the level's limits, the camera rig and the item root, the weapon, the skill
// manager's hero side, the free draws, the death and revive flow and the native vibration. The
// battle answers through BattleUnitHost; tests answer with a recorder. Every default is harmless:
// no input, no limits, no skills, no revivals (a death then ends the battle as lost, which the
// default ignores).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "battle/units/HeroMovement.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace horde::battle {

class PlayerInstance;

// The hero's part of a saved battle.
struct HeroSave {
    std::vector<int32_t> skillIds;
    int32_t curReRandomCount = 0;
    int32_t curFreeRandomCount = 0;
    int32_t curHp = -1;  // the hit points it resumes with; below 0: none saved
};

class HeroHost {
public:
    virtual ~HeroHost() = default;

    // --- input and limits --------------------------------------------------------------------------
    virtual engine::Vector2 InputAxes() const { return {}; }  // H, V
    virtual bool IsBossPhase() const { return false; }  // the level's boss time
    virtual int32_t LevelType() const { return 0; }
    virtual HeroMoveBounds HeroMoveMax() const { return {}; }

    // --- scene -----------------------------------------------------------------------------------------
    virtual engine::Transform* CameraParentTransform() const { return nullptr; }
    virtual engine::Transform* ItemRoot() const { return nullptr; }
    virtual std::string HandEquip() const { return {}; }
    virtual bool IsHandRight() const { return false; }

    // --- skills (the skill manager's hero side) -----------------------------------------------------
    virtual bool IsSkillEditor() const { return false; }
    // The saved hero of a resumed battle; null when there is none.
    virtual const HeroSave* SavedHero() const { return nullptr; }
    virtual std::vector<int32_t> DefaultSkillList() const { return {}; }
    virtual void SetOrAddSkillInstance(int32_t unitGuid, int32_t skillId, int32_t originGroup) {
        (void)unitGuid;
        (void)skillId;
        (void)originGroup;
    }
    // The movement triggers (14: kept moving, 15: kept standing); may reset the player's clocks.
    virtual void TriggerType14And15(PlayerInstance& player) { (void)player; }
    virtual void FreeRandomSkill() {}

    // --- death and revival ------------------------------------------------------------------------------
    virtual int32_t RebirthCount() const { return 0; }
    virtual int32_t AdRebirthCount() const { return 0; }
    virtual void ArchivesProgress() {}
    virtual bool GetIsPassGuideStage() { return false; }
    virtual void ChangeToPauseState() {}
    virtual void OpenResurrectionView() {}
    virtual void ChangeToOverState(bool pass) { (void)pass; }

    // --- device ---------------------------------------------------------------------------------------
    virtual void SendDataToNative(std::string_view funcName, std::string_view data) {
        (void)funcName;
        (void)data;
    }
};

}  // namespace horde::battle
