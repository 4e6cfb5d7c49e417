#pragma once
// The state every battle unit shares and the rules that every kind applies to it: id and side,
// unit-table row, scene object and the cached transform values, hit points, attack and the
// additions passive skills put on it, life time and distance, its direction of motion and the
// rules that compute it, speed and acceleration.
//
// Each kind (PlayerInstance, EnemyInstance, BulletInstance, ItemInstance, ObstacleInstance) holds
// the handle of exactly one UnitInstance and calls its operations from its own update; nothing
// derives from UnitInstance and it has no virtual operations. The records themselves live in the
// unit manager's dense storage (UnitStore): stable addresses, reused slot by slot, so a pass may
// hold a UnitInstance& for one call, and anything kept longer is a UnitHandle.
//
// Angles are degrees clockwise from up (BattleUtils). The scene object is presentation only:
// SetTransform writes it once per frame and never writes a non-finite value.
#include <cstdint>
#include <vector>

#include "battle/ConfigRecords.h"
#include "battle/units/FlatMap.h"
#include "battle/units/UnitTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/crowd/CrowdSimulator.h"

namespace horde::battle {

class UnitManager;

class UnitInstance {
public:
    UnitInstance() = default;
    UnitInstance(const UnitInstance&) = delete;
    UnitInstance& operator=(const UnitInstance&) = delete;

    // --- identity -----------------------------------------------------------------------------------
    // Binds the creation record, the id and the unit-table row; then the group, hit points, attack
    // and size. False (logged "Entity表未找到 id = {0} 的配置") when the template has no row: the
    // unit then has no row and its stats stay as they were.
    bool InitInstance(const UnitInstanceParam& param, int32_t guid);
    // Clears the per-life state before the record is reused.
    void ResetData();

    UnitType Type() const { return unitConfigInfo ? static_cast<UnitType>(unitConfigInfo->type) : UnitType::None; }
    bool IsHero() const;
    bool HasObject() const { return UnitSceneObject.Get() != nullptr; }

    // --- hit points and attack ------------------------------------------------------------------------
    void InitHp();
    int32_t GetMaxHp() const;
    void InitAttack();
    void UpdateAttack();  // attack types 1 and 3 only
    int32_t GetAttackType1() const;
    int32_t CalculateParentAttack() const;
    float GetBaseAttack() const;
    float GetParentDamageFactor() const;
    // Heals (capped at the maximum), first letting overflow-healing skills act; shows "+x" when
    // the object exists.
    void AddHp(int32_t amount);
    void AddHpTriggerSkill(int32_t amount);

    // --- contacts, damage, shields (UnitDamage.cpp) ---------------------------------------------------
    // Contact events raised by the collision passes. Enter applies bounce or penetration, the
    // contact skills and contact damage; stay applies interception between bullets, else contact
    // damage; exit does nothing.
    void OnCollisionEnter(UnitInstance& other);
    void OnCollisionStay(UnitInstance& other);
    void OnCollisionExit(UnitInstance& other) { (void)other; }
    // This unit's contact damage on `target`, once per damage interval while the contact lasts.
    void CollisionWithDamage(UnitInstance& target);
    // Defence against an attack value.
    int32_t GetDefence(int32_t attack) const;
    // The blow after this unit's bonus skills and the kill line, as hit points (never negative).
    int32_t CheckAddDamageSkill(UnitInstance& target, float damage);
    // Takes a blow: immunity, the hit and fatal-blow skills, shields, then hit points. A negative
    // amount counts as 0 (no healing through damage); a zero blow still runs the triggers.
    void ReduceHp(int32_t amount);
    bool IsFatalInjury(int32_t amount) const;
    // Shields by granting skill group, walked in key order.
    void AddShield(int32_t skillGroupId, float amount);
    // Takes `amount` from the shields; returns what they could not absorb.
    int32_t ReduceShield(int32_t amount);
    int32_t GetTotalShield() const;
    void DieRemoveShield(int32_t skillGroupId);
    void CheckShieldDisappear();
    // Damage statistics of the unit's origin skill group (hero's side only).
    void AddDamage(int32_t amount);
    // Counts a distinct target for the unit's effect-30 skills.
    void AddAttackDic(int32_t targetGuid);

    // --- size, shape, grid --------------------------------------------------------------------------
    float InitSize() const;
    // Reads the box and circle shapes the object's template carries, then removes both components:
    // no engine physics runs on units.
    void InitCollider();
    float GetOverSize() const;
    // The first grid cell, from the position (the grid's search from -1).
    void InitCellGridIndex();
    // The collision shape's centre in the world.
    engine::Vector2 ColliderPosition() const;

    // --- direction and speed ---------------------------------------------------------------------------
    void CalculateNormalizedByTarget();
    void CalculateMoveDependentData();
    void UpdateMoveForward();
    void CaculateActionType4();
    void CaculateActionType5();
    float GetSpeed() const;
    float GetRealSpeed() const;
    void UpdateAccelerationSpeed(float dt);
    void UpdateLifeTime(float dt) { curLifeTime += dt; }
    void UpdateDamageInterval(float dt);

    // --- presentation ----------------------------------------------------------------------------------
    // Writes scale, rotation and position to the object (nothing without an object); the hero moves
    // its crowd agent, an enemy with an agent hands it speed and heading and reads its position back.
    void SetTransform();
    void SetEulerAngles(engine::Vector2 direction);
    // Draw order of the object's renderers; documented no-ops until the engine has renderers with a
    // sorting order.
    static void TrySetParticleSystemSortingOrder(engine::GameObject* object, int order);
    static void TrySetSpriteRendererSortingOrder(engine::GameObject* object, int order);
    static void TrySetSkeletonRendererSortingOrder(engine::GameObject* object, int order);
    void FixedTick() {}

    // --- manager side ------------------------------------------------------------------------------------
    UnitManager* Manager() const { return mgr_; }
    UnitHandle Handle() const { return handle_; }
    void Bind(UnitManager* mgr, UnitHandle handle) {
        mgr_ = mgr;
        handle_ = handle;
    }
    // The wrapper's index in the manager's arena of its kind.
    uint32_t wrapperIndex = 0;
    // Sets the logical position; a non-finite one is refused (false) and the old position kept.
    bool SetPosition(engine::Vector2 p);

    // --- state ---------------------------------------------------------------------------------------------
    int32_t Guid = 0;
    int32_t Group = 0;
    UnitInstanceParam unitInstanceParam{};
    ConfigRef<UnitConfigInfo> unitConfigInfo;
    engine::Handle<engine::GameObject> UnitSceneObject;
    engine::Vector2 goPosition{};
    engine::Vector3 goScale{1, 1, 1};
    engine::Vector3 goEulerAngles{};
    engine::Vector2 colliderOffset{};
    engine::Vector2 boxColliderSize{};
    float circleColliderRadius = 0;
    bool isInitFinish = false;
    int32_t curHp = 0;
    int32_t curAttack = 0;
    FlatMap<int32_t, int32_t> curShieldDic;
    float curStiffness = 0;
    float curRepel = 0;
    float curLifeTime = 0;
    float curMoveDistance = 0;
    int32_t curReboundTime = 0;
    int32_t curPenetrateTime = 0;
    bool isDeath = false;
    bool isDeathCount = false;
    bool isAfterDeath = false;
    bool IsFlip = false;
    bool IsChangeDirection = false;
    float initSize = 0;
    FlatMap<int32_t, int32_t> attackDic;
    FlatMap<int32_t, int32_t> fromAttackDic;
    FlatMap<int32_t, float> damageIntervalDic;
    float accelerationSpeed = 0;
    float accelerationTime = 0;
    bool isImmuneInjury = false;
    engine::Vector2 normalized{};
    engine::Vector2 startPos{};
    engine::Vector2 targetPos{};
    engine::Vector2 deltaPos{};
    float moveTime = 0;
    float curMoveTime = 0;
    float rotationAngle = 0;
    float radiusIncrease = 0;
    float spurtTime = 0;
    int32_t cellGridIndex = -1;
    int32_t aroundSize = 0;
    engine::crowd::AgentId sid = engine::crowd::kNoAgent;
    UnitInstanceState state = UnitInstanceState::Init;

    // Additions written by passive skills.
    float curHpLimitAdd = 0, curHpLimitAddRate = 0;
    int32_t curAttackAdd = 0;
    float curAttackAddRate = 0;
    float curAddDefence = 0, curAddDefenceRate = 0;
    float curAddSelfSpeed = 0, curAddSelfSpeedRate = 0;
    float curAddChildSpeed = 0, curAddChildSpeedRate = 0;
    float curRangeAddRate = 0;
    float curDurationRate = 0;
    float curReduceCdTime = 0, curReduceCdRate = 0;
    float curAddPickUpRange = 0, curAddPickUpRangeRate = 0;
    float killLineValue = 0, killLineRate = 0;
    float curAddExp = 0, curAddExpRate = 0, curAddCoin = 0, curAddCoinRate = 0;
    FlatMap<int32_t, float> extraAddHpDic;
    FlatMap<int32_t, float> extraAddHpRateDic;
    std::vector<int32_t> enemyAddSkillIdList;

    // The hero's saved hit points when a resumed battle restores it (InitHp uses it once).
    int32_t archivedHp = -1;

private:
    UnitManager* mgr_ = nullptr;
    UnitHandle handle_{};
};

}  // namespace horde::battle
