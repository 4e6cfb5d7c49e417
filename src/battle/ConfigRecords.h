#pragma once
// The battle's configuration records, one per row of the scripts' data tables. Built once by the
// table manager and shared read-only (ConfigRef): whoever keeps a record keeps it alive, so a
// record stays valid even after the tables are emptied or rebuilt. Every field not present in its
// row keeps the default written here (0, false, empty text, empty list).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/IdMap.h"

namespace horde::battle {

template <typename T>
using ConfigRef = std::shared_ptr<const T>;

using IntList = std::vector<int32_t>;
using FloatList = std::vector<float>;
using IntListList = std::vector<IntList>;
using FloatListList = std::vector<FloatList>;
using IntPairMap = IdMap<int32_t>;  // key -> value, in the order the pairs were written

// Table "EntityBase": the look and motion values shared by unit templates.
struct UnitBaseConfigInfo {
    int32_t id = 0;
    std::string resPath;
    float size = 0;
    float stiffnessRate = 0;
    float repelRate = 0;
    float speed = 0;
    int32_t name = 0;         // text id
    int32_t description = 0;  // text id
};

// Table "Entity": one unit template (hero, monster, bullet, item, obstacle).
struct UnitConfigInfo {
    int32_t templateId = 0;  // "id"
    int32_t type = 0;        // UnitType
    int32_t entityBase = 0;
    std::string preResPath;
    float prePlayTime = 0;
    std::string endResPath;
    float endPlayTime = 0;
    int32_t attackType = 0;
    float hpAddition = 0;
    float attackAddition = 0;
    IntList skillList;      // "skill"
    IntList skillLoopList;  // "skillLoop"
    FloatList collisionDamage;  // whole numbers
    IntList dropItemEntity;
    int32_t itemType = 0;
    int32_t itemId = 0;
    float itemNum = 0;
    int32_t appearType = 0;
    float appearParam1 = 0;
    float appearParam2 = 0;
    float accelerationStartTime = 0;
    float accelerationEndTime = 0;
    float acceleration = 0;
    bool isLoopAcceleration = false;
    int32_t actionType = 0;
    float actionParam1 = 0;
    float actionParam2 = 0;
    float stiffness = 0;
    float repel = 0;
    float crimp = 0;
    float crimpRate = 0;
    int32_t rebound = 0;
    IntList reboundParam;
    bool isScreenBorderRebound = false;
    int32_t penetrate = 0;
    float lifeTime = 0;
    float distance = 0;
    bool disappear = false;
    float rotationSpeed = 0;
    bool isLockToward = false;
    bool isIntercept = false;
    bool isInterceptOther = false;
    int32_t defence = 0;
    float damageInterval = 0;
    int32_t pickRange = 0;
    float pickWaitTime = 0;
    // Copied from the EntityBase row named by entityBase.
    std::string resPath;
    float size = 0;
    float stiffnessRate = 0;
    float repelRate = 0;
    float speed = 0;
};

// Table "Skill": one level of one skill.
struct SkillConfigInfo {
    int32_t id = 0;
    int32_t groupId = 0;  // "group"
    int32_t level = 0;
    int32_t maxLevel = 0;
    int32_t triggerType = 0;
    float triggerParam1 = 0;
    float triggerParam2 = 0;
    int32_t effectType = 0;
    IntList effectParam1;
    IntList effectParam2;
    FloatList effectParam3;
    int32_t targetType = 0;
    IntList targetParam1;
    FloatList targetParam2;  // whole numbers
    float damageFactor = 0;
    int32_t activeSkill = 0;  // 1 active, 2 passive, 0 or less a fallback item
    int32_t animationType = 0;
    float prepareSkillCast = 0;
    int32_t skillSound = 0;
    float lifeTime = 0;
    int32_t loopSkill = 0;
};

// Table "GameLevel": one battle level.
struct LevelBaseConfigInfo {
    int32_t id = 0;
    IntList monsterRefresh;
    IntList eliteRefresh;
    IntList bossRefresh;
    int32_t hp = 0;
    int32_t attack = 0;
    int32_t chapter = 0;
    bool isRefreshFill = false;
    float treasureRefreshInterval = 0;  // first number of "treasureRefreshInterval"
    int32_t treasureRefreshCount = 0;   // second number of "treasureRefreshInterval"
    IntPairMap treasureProbability;     // chest template -> weight
    int32_t treasureMaxCount = 0;
    IntList fullFall;
    int32_t width = 0;
    int32_t height = 0;
    int32_t levelType = 0;
    std::string levelGround;
    int32_t dropCoinMin = 0;
    int32_t dropCoinMax = 0;
    int32_t adResurrectionCount = 0;
    int32_t resurrectionCount = 0;
    IntList bossSound;
    int32_t soundBgm = 0;
    int32_t activeSkillNum = 0;
    int32_t passiveSkillNum = 0;
};

// Table "DropSkill": one skill group that level-ups and chests can offer.
struct DropSkillConfigInfo {
    int32_t id = 0;
    int32_t groupId = 0;
    IntPairMap precondition;  // skill group -> least level held
    IntList combination;
    int32_t unlockLevel = 0;
    IntList combine;
    bool isSuperWeapon = false;
};

// Table "MonsterRefresh": one wave schedule. Slot i of every list belongs to startTime[i]; the
// inner lists run parallel, one element per entity of the slot.
struct MonsterRefreshConfigInfo {
    int32_t id = 0;
    IntList startTime;
    IntListList entityId;
    IntListList num;
    FloatListList refreshInterval;
    IntListList refreshNum;  // -1: unlimited
    bool notCompensate = false;
};

// Table "Hero".
struct HeroConfigInfo {
    int32_t id = 0;
    IntList skill;
    int32_t hp = 0;
    int32_t attack = 0;
    int32_t entity = 0;  // the hero's unit template
    int32_t name = 0;
    int32_t discription = 0;
};

// One entry of a compact schedule text (TableManager::GetRefreshInfo).
struct RefreshInfo {
    float refreshStartTime = 0;
    IntList monsterIdList;
    bool operator==(const RefreshInfo&) const = default;
};

}  // namespace horde::battle
