#pragma once
// The battle's configuration: eight of the scripts' data tables read once into typed records,
// with lookups by id and the few scans the battle needs.
//
//   auto tables = std::make_shared<TableManager>();
//   tables->Init();                                   // LuaDataTableUtils.GetDataConfig(name) x 8
//   ConfigRef<SkillConfigInfo> s = tables->GetSkillConfigInfo(10001001);   // null when unknown
//
// Rows are added in ascending order of their keys in the script table (the integer form of each
// key), so scans that take "the first match" answer the same on every run. Records are immutable
// and shared (ConfigRef): holders keep them alive across UnInit and re-Init. Nothing in the battle
// writes to the manager after Init; the scripts may empty it (UnInit). Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "battle/ConfigRecords.h"
#include "engine/assets/Outcome.h"
#include "engine/lua/LuaTypes.h"

namespace horde::battle {

class TableManager {
public:
    // --- ConstConfig ---------------------------------------------------------------------------
    IntList LevelUpExp;            // experience for each level-up, by current level
    IntList NewPlayerGuideSkills;  // the groups offered at a new player's first level-up
    int32_t dropSuperWeapon = 0;
    int32_t dropExistSkill = 0;
    int32_t dropBoxSuperWeapon = 0;
    int32_t archivesInterval = 0;
    int32_t gameLevelTimeLimit = 0;
    int32_t bossRefreshTime = 0;
    int32_t monsterRefreshDistance = 0;
    int32_t monsterRefreshDistancePt = 0;
    FloatListList cameraSizes;     // [hero level, camera size]
    FloatListList timeCameraSize;  // [battle time, camera size]
    float minDamageRate = 0;
    int32_t jumpNumberOrange = 0;
    int32_t jumpNumberRed = 0;
    int32_t monsterHitSound = 0;
    float monsterHitInterval = 0;
    IntList soundSkillIdList;
    float soundSkillInterval = 0;
    float addCoinSoundId = 0;  // read as an integer
    float addCoinSoundInterval = 0;
    std::string vibratorMillisecond;
    std::unordered_set<int32_t> battleBoxGuide;

    // Reads "ConstConfig", then "DropSkill", "Skill", "EntityBase", "Entity", "GameLevel",
    // "MonsterRefresh", "Hero" through the script function LuaDataTableUtils.GetDataConfig(name),
    // after emptying the maps. A table the scripts cannot give (a script error, no table) is logged
    // and read as empty. A data error - a repeated row id, a repeated key of a pair list, an Entity
    // row naming no EntityBase row - is logged and stops the loading; what was read so far stays.
    // The result is the first error, if any.
    engine::Outcome<void> Init();
    // Empties the seven maps; the ConstConfig values stay.
    void UnInit();

    // Silent lookups: null when the id is unknown.
    ConfigRef<UnitConfigInfo> GetUnitConfigInfo(int32_t id) const;
    ConfigRef<HeroConfigInfo> GetHeroConfigInfo(int32_t id) const;
    ConfigRef<LevelBaseConfigInfo> GetLevelConfigInfo(int32_t id) const;
    ConfigRef<DropSkillConfigInfo> GetDropSkillConfigInfo(int32_t id) const;
    ConfigRef<UnitBaseConfigInfo> GetUnitBaseConfigInfo(int32_t id) const;
    // These log an unknown id as an error.
    ConfigRef<SkillConfigInfo> GetSkillConfigInfo(int32_t id) const;
    ConfigRef<MonsterRefreshConfigInfo> GetMonsterRefreshConfigInfo(int32_t id) const;
    // The first row in table order with both values / that group; logged when there is none.
    ConfigRef<SkillConfigInfo> GetSkillConfigInfoByGroupIdAndLevel(int32_t groupId, int32_t level) const;
    ConfigRef<DropSkillConfigInfo> GetDropSkillConfigInfoByGroupId(int32_t groupId) const;

    const IdMap<ConfigRef<UnitConfigInfo>>& UnitTable() const { return unitTable_; }
    const IdMap<ConfigRef<UnitBaseConfigInfo>>& UnitBaseTable() const { return unitBaseTable_; }
    const IdMap<ConfigRef<SkillConfigInfo>>& SkillTable() const { return skillTable_; }
    const IdMap<ConfigRef<LevelBaseConfigInfo>>& LevelTable() const { return levelTable_; }
    const IdMap<ConfigRef<DropSkillConfigInfo>>& DropTable() const { return dropTable_; }
    const IdMap<ConfigRef<MonsterRefreshConfigInfo>>& RefreshTable() const { return refreshTable_; }
    const IdMap<ConfigRef<HeroConfigInfo>>& HeroTable() const { return heroTable_; }
    const IdMap<ConfigRef<DropSkillConfigInfo>>& GetAllDropTable() const { return dropTable_; }

    // --- conversions of script tables ---------------------------------------------------------------
    // An absent table, or one of length 0, gives an empty container; elements are read at
    // 1..length by the rules of ConfigValueReader.h.
    static IntList TransferLuaTableToIntList(const lua::LuaTable& table);
    static FloatList TransferLuaTableToFloatList(const lua::LuaTable& table);
    static IntListList TransferLuaTableToIntListList(const lua::LuaTable& table);
    static FloatListList TransferLuaTableToFloatListList(const lua::LuaTable& table);
    static std::unordered_set<int32_t> TransferLuaTableToIntHashSet(const lua::LuaTable& table);
    // [[key, value], ...]; pairs whose key is 0 or less, and shorter elements, are skipped; a
    // repeated key keeps its first value.
    static IntPairMap TransferLuaTableToDic(const lua::LuaTable& table);
    // [[template, weight], ...]: every element with more than one number, keyed by element 0.
    static IntPairMap GetTreasureProbability(const lua::LuaTable& table);
    // "10;1001,1002|20;1003": pieces at '|', each "start;id,id,..." ; a piece with fewer than two
    // parts is skipped, and a part that is not a number reads as 0.
    static std::vector<RefreshInfo> GetRefreshInfo(std::string_view text);

private:
    struct Loading;  // the state of one Init, in the .cpp

    void ReadConstConfig(Loading& loading);
    bool ReadRowTables(Loading& loading);

    IdMap<ConfigRef<UnitConfigInfo>> unitTable_;
    IdMap<ConfigRef<UnitBaseConfigInfo>> unitBaseTable_;
    IdMap<ConfigRef<SkillConfigInfo>> skillTable_;
    IdMap<ConfigRef<LevelBaseConfigInfo>> levelTable_;
    IdMap<ConfigRef<DropSkillConfigInfo>> dropTable_;
    IdMap<ConfigRef<MonsterRefreshConfigInfo>> refreshTable_;
    IdMap<ConfigRef<HeroConfigInfo>> heroTable_;
    // The first row of each (group, level) and of each drop group, in table order: the scans'
    // answers, kept as the rows are added.
    std::unordered_map<int64_t, ConfigRef<SkillConfigInfo>> skillByGroupLevel_;
    std::unordered_map<int32_t, ConfigRef<DropSkillConfigInfo>> dropByGroup_;
};

}  // namespace horde::battle
