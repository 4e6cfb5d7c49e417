#pragma once
// The hero: the one unit the player steers. It is placed at the origin when its object arrives,
// carries the camera rig (so the camera follows it), moves each frame along the input (or its
// dash heading) within the boss arena and the level's bounds, faces the input, points an arrow,
// plays idle, run and skill animations, shows the hit effect and its hit-point bar, asks the phone
// to vibrate when hit, hands out free skill draws and runs the death and revive flow.
//
// The unit manager owns it and calls OnObjectArrived, Tick and the rest with itself; what the hero
// asks of the battle goes through the manager's HeroHost. Every attachment loads asynchronously
// and its answer is dropped when the hero is gone, replaced, or the battle has moved on (the
// unit's handle, id and the battle's epoch are checked). A missing attachment is simply absent.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "battle/units/HeroBlood.h"
#include "battle/units/HeroHost.h"
#include "battle/units/UnitKinds.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace horde::battle {

class UnitInstance;
class UnitManager;

class PlayerInstance {
public:
    enum class AnimState : int32_t { None = 0, Run = 1, Idle = 2, Skill = 3 };

    static constexpr int32_t kRebirthSkillId = 40059001;
    static constexpr float kAgentRadius = 0.1f;
    static constexpr float kHitShowTime = 0.5f;
    static constexpr float kFreeDrawDelay = 1.0f;
    static constexpr const char* kVibratorFunc = "GAME_SetVibrator";
    // Vibration lengths accepted from the table, in milliseconds.
    static constexpr int32_t kMaxVibratorMillisecond = 5000;

    UnitWrapperState w;
    engine::Handle<engine::SkeletonAnimation> skeleton;
    engine::Handle<engine::Transform> skeletonTrans;
    AnimState curAnimState = AnimState::None;
    engine::Handle<engine::Transform> boneFollower;
    engine::Handle<engine::GameObject> guideGo;
    engine::Handle<engine::GameObject> hitGo;
    engine::Handle<engine::Transform> hitTrans;
    float hitTime = 0;
    bool isPlayHurt = false;
    engine::Handle<engine::GameObject> bloodGo;
    engine::Handle<engine::Transform> bloodTrans;
    engine::Handle<HeroBlood> heroBlood;
    float keepMovingTime = 0;
    float keepStandingTime = 0;
    bool hasFrozenSkill = false;
    bool isSkillFinish = true;  // ready for the next loop skill (SkillFinish)
    int32_t curReRandomCount = 0, totalReRandomCount = 0;
    int32_t curFreeRandomCount = 0, totalFreeRandomCount = 0;
    float showFreeWaitTime = 0;

    // --- lifecycle (unit manager) -----------------------------------------------------------------------
    // The hero's object has arrived: place it, register it, give the starting skills, tell the battle.
    void OnObjectArrived(UnitManager& mgr, engine::GameObject& object);
    void Tick(UnitManager& mgr, float dt);
    void PlayerMove(UnitManager& mgr, UnitInstance& unit, float dt);

    // --- animation ----------------------------------------------------------------------------------------
    // A request for the current state is ignored; Skill plays "skill{n}" once on track 1 (n in 0..4).
    void ChangeAnimState(AnimState state, int32_t n = 0);
    void SkillFinish() { isSkillFinish = true; }

    // --- hits -----------------------------------------------------------------------------------------------
    void PlayerHurt(UnitManager& mgr);
    void UpdatePlayerUiHp(UnitManager& mgr);
    void SetHitVisible(bool visible);

    // --- death and revival --------------------------------------------------------------------------------
    // False when alive; otherwise marks the death, processes it and answers true.
    bool CheckPlayerDeath(UnitManager& mgr);
    void AfterDeath(UnitManager& mgr);
    // Full hit points, the death undone, every non-boss monster killed (counted), skill 40059001.
    // Refused (false) for a hero that is not dead.
    bool SetHeroRebirth(UnitManager& mgr);
    bool IsDead(const UnitManager& mgr) const;

    // --- queries --------------------------------------------------------------------------------------------
    float GetPickUpRange(const UnitManager& mgr) const;
    float GetSpeed(const UnitManager& mgr) const;
    void PickItemByRange(UnitManager& mgr, float range, const std::vector<int32_t>& templateIds);
    bool IsReRandom() const { return totalReRandomCount > 0 && curReRandomCount < totalReRandomCount; }
    void AddReRandomCount() { ++curReRandomCount; }

    // The vibration length when `text` is a small positive integer (1..kMaxVibratorMillisecond
    // written in plain digits); 0 otherwise, and then nothing is sent.
    static int32_t ParseVibratorMillisecond(std::string_view text);

private:
    void Place(UnitManager& mgr, UnitInstance& unit, engine::GameObject& object);
    void StartSkills(UnitManager& mgr, UnitInstance& unit);
    void LoadAttachments(UnitManager& mgr, UnitInstance& unit);
    // Loads `address` and hands a copy's template to `place` while this hero still stands.
    void LoadAttachment(UnitManager& mgr, const UnitInstance& unit, std::string address,
                        std::function<void(PlayerInstance&, UnitInstance&, engine::GameObject&)> place);
    void UpdateHitTime(float dt);
    void UpdateArrow(const UnitInstance& unit, engine::Vector2 facing);
};

}  // namespace horde::battle
