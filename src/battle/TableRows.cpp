/*
 * Maps the columns of each battle table to the fields of its record. TableManager runs one of
 * these functions per row, and the constants' reader once for its whole table, writing into the
 * manager itself. Row readers begin with ReadId, because the error texts and the map entry made
 * afterwards both take the id from the reader. Those that can reject a row return a message, which
 * stops the loading; the others return nothing.
 */
#include "battle/TableRows.h"

#include <fmt/format.h>

#include "battle/TableManager.h"

namespace horde::battle {
namespace {

// Stores the id twice on purpose: in the record for its users, and in the reader, from which
// ReadRows takes the key for the map. A row reader without this call would file its records under
// whatever id the reader started with.
void ReadId(RowReader& r, int32_t& id) {
    r.Int("id", id);
    r.SetId(id);
}

// Expects ReadId to have run, since the text names the row by r.Id(). For key 101 repeated in row
// 3 of GameLevel it reads: DataTable GameLevel id 3: "treasureProbability" repeats the key 101.
std::optional<std::string> RepeatedKey(const RowReader& r, const char* key, int32_t repeated) {
    return fmt::format("DataTable {0} id {1}: \"{2}\" repeats the key {3}", r.Table(), r.Id(), key, repeated);
}

}  // namespace

// Fills public fields of the manager directly. UnInit leaves these fields alone, so at a second
// Init they still hold the earlier values when this function starts.
void ReadConstConfig(RowReader& r, TableManager& t) {
    r.IntList("levelUpExp", t.LevelUpExp);
    r.IntList("newPlayerGuideSkills", t.NewPlayerGuideSkills);
    r.Int("dropSuperWeapon", t.dropSuperWeapon);
    r.Int("dropExistSkill", t.dropExistSkill);
    r.Int("dropBoxSuperWeapon", t.dropBoxSuperWeapon);
    r.Int("archivesInterval", t.archivesInterval);
    r.Int("gameLevelTimeLimit", t.gameLevelTimeLimit);
    r.Int("bossRefreshTime", t.bossRefreshTime);
    r.Int("monsterRefreshDistance", t.monsterRefreshDistance);
    r.Int("monsterRefreshDistancePt", t.monsterRefreshDistancePt);
    r.FloatListList("cameraSizes", t.cameraSizes);
    r.FloatListList("timeCameraSize", t.timeCameraSize);
    r.Float("minDamageRate", t.minDamageRate);
    r.Int("jumpNumberOrange", t.jumpNumberOrange);
    r.Int("jumpNumberRed", t.jumpNumberRed);
    r.Int("monsterHitSound", t.monsterHitSound);
    r.Float("monsterHitInterval", t.monsterHitInterval);
    r.IntList("soundSkillIdList", t.soundSkillIdList);
    r.Float("soundSkillInterval", t.soundSkillInterval);
    // The field is a float but its column is read as an integer, so the value takes a detour
    // through a local. Starting from the current value means that the field keeps its whole part
    // if the read leaves the local untouched.
    int32_t coinSound = static_cast<int32_t>(t.addCoinSoundId);
    r.Int("addCoinSoundId", coinSound);
    t.addCoinSoundId = static_cast<float>(coinSound);
    r.Float("addCoinSoundInterval", t.addCoinSoundInterval);
    r.Text("vibratorMillisecond", t.vibratorMillisecond);
    r.IntSet("battleBoxGuide", t.battleBoxGuide);
}

// Size, speed, the two rates and the resource path reach the battle's units through this record:
// TableManager copies them into every Entity row that names it.
void ReadUnitBaseRow(RowReader& r, UnitBaseConfigInfo& c) {
    ReadId(r, c.id);
    r.Text("resPath", c.resPath);
    r.Float("size", c.size);
    r.Float("stiffnessRate", c.stiffnessRate);
    r.Float("repelRate", c.repelRate);
    r.Float("speed", c.speed);
    r.Int("name", c.name);
    r.Int("description", c.description);
}

void ReadUnitRow(RowReader& r, UnitConfigInfo& c) {
    ReadId(r, c.templateId);
    r.Int("type", c.type);
    // Only the number is stored here. TableManager resolves it against the EntityBase rows right
    // after this function returns and rejects the row when there is no match.
    r.Int("entityBase", c.entityBase);
    r.Text("preResPath", c.preResPath);
    r.Float("prePlayTime", c.prePlayTime);
    r.Text("endResPath", c.endResPath);
    r.Float("endPlayTime", c.endPlayTime);
    r.Int("attackType", c.attackType);
    r.Float("hpAddition", c.hpAddition);
    r.Float("attackAddition", c.attackAddition);
    r.IntList("skill", c.skillList);
    r.IntList("skillLoop", c.skillLoopList);
    r.WholeFloatList("collisionDamage", c.collisionDamage);
    r.IntList("dropItemEntity", c.dropItemEntity);
    r.Int("itemType", c.itemType);
    r.Int("itemId", c.itemId);
    r.Float("itemNum", c.itemNum);
    r.Int("appearType", c.appearType);
    r.Float("appearParam1", c.appearParam1);
    r.Float("appearParam2", c.appearParam2);
    r.Float("accelerationStartTime", c.accelerationStartTime);
    r.Float("accelerationEndTime", c.accelerationEndTime);
    r.Float("acceleration", c.acceleration);
    r.Bool("isLoopAcceleration", c.isLoopAcceleration);
    r.Int("actionType", c.actionType);
    r.Float("actionParam1", c.actionParam1);
    r.Float("actionParam2", c.actionParam2);
    r.Float("stiffness", c.stiffness);
    r.Float("repel", c.repel);
    r.Float("crimp", c.crimp);
    r.Float("crimpRate", c.crimpRate);
    r.Int("rebound", c.rebound);
    r.IntList("reboundParam", c.reboundParam);
    r.Bool("isScreenBorderRebound", c.isScreenBorderRebound);
    r.Int("penetrate", c.penetrate);
    r.Float("lifeTime", c.lifeTime);
    r.Float("distance", c.distance);
    r.Bool("disappear", c.disappear);
    r.Float("rotationSpeed", c.rotationSpeed);
    r.Bool("isLockToward", c.isLockToward);
    r.Bool("isIntercept", c.isIntercept);
    r.Bool("isInterceptOther", c.isInterceptOther);
    r.Int("defence", c.defence);
    r.Float("damageInterval", c.damageInterval);
    r.Int("pickRange", c.pickRange);
    r.Float("pickWaitTime", c.pickWaitTime);
}

void ReadSkillRow(RowReader& r, SkillConfigInfo& c) {
    ReadId(r, c.id);
    // The column is called "group", unlike "groupId" in DropSkill. Together with the level below
    // it forms the key of the lookup by group and level, so both must be read before the record is
    // handed over.
    r.Int("group", c.groupId);
    r.Int("level", c.level);
    r.Int("maxLevel", c.maxLevel);
    r.Int("triggerType", c.triggerType);
    r.Float("triggerParam1", c.triggerParam1);
    r.Float("triggerParam2", c.triggerParam2);
    r.Int("effectType", c.effectType);
    r.IntList("effectParam1", c.effectParam1);
    r.IntList("effectParam2", c.effectParam2);
    r.FloatList("effectParam3", c.effectParam3);
    r.Int("targetType", c.targetType);
    r.IntList("targetParam1", c.targetParam1);
    r.WholeFloatList("targetParam2", c.targetParam2);
    r.Float("damageFactor", c.damageFactor);
    r.Int("activeSkill", c.activeSkill);
    r.Int("animationType", c.animationType);
    r.Float("prepareSkillCast", c.prepareSkillCast);
    r.Int("skillSound", c.skillSound);
    r.Float("lifeTime", c.lifeTime);
    r.Int("loopSkill", c.loopSkill);
}

std::optional<std::string> ReadLevelRow(RowReader& r, LevelBaseConfigInfo& c) {
    ReadId(r, c.id);
    r.IntList("monsterRefresh", c.monsterRefresh);
    r.IntList("eliteRefresh", c.eliteRefresh);
    r.IntList("bossRefresh", c.bossRefresh);
    r.Int("hp", c.hp);
    r.Int("attack", c.attack);
    r.Int("chapter", c.chapter);
    r.Bool("isRefreshFill", c.isRefreshFill);
    // [interval, count]: both or neither.
    r.Field("treasureRefreshInterval", [&c](lua_State* L, int index) {
        // One column holds two values of different types, so the same list is read twice, once as
        // floats for the interval and once as integers for the count. A column of [30, 5] gives an
        // interval of 30 and a count of 5.
        FloatList interval;
        IntList count;
        const ReadStatus s = ReadFloatList(L, index, interval);
        ReadIntList(L, index, count);
        // A list with fewer than two elements changes neither field, so an interval is never set
        // without its count.
        if (interval.size() > 1 && count.size() > 1) {
            c.treasureRefreshInterval = interval[0];
            c.treasureRefreshCount = count[1];
        }
        // The status of the float reading stands for the column; the integer reading goes over the
        // same value.
        return s;
    });
    int32_t repeated = 0;
    // Returning here leaves the columns below unread, which does no harm because ReadRows discards
    // the record of a rejected row.
    if (!r.PairMap("treasureProbability", PairRule::Treasure, c.treasureProbability, repeated))
        return RepeatedKey(r, "treasureProbability", repeated);
    r.Int("treasureMaxCount", c.treasureMaxCount);
    r.IntList("fullFall", c.fullFall);
    r.Int("width", c.width);
    r.Int("height", c.height);
    r.Int("levelType", c.levelType);
    r.Text("levelGround", c.levelGround);
    r.Int("dropCoinMin", c.dropCoinMin);
    r.Int("dropCoinMax", c.dropCoinMax);
    r.Int("adResurrectionCount", c.adResurrectionCount);
    r.Int("resurrectionCount", c.resurrectionCount);
    r.IntList("bossSound", c.bossSound);
    r.Int("soundBgm", c.soundBgm);
    r.Int("activeSkillNum", c.activeSkillNum);
    r.Int("passiveSkillNum", c.passiveSkillNum);
    return std::nullopt;
}

std::optional<std::string> ReadDropSkillRow(RowReader& r, DropSkillConfigInfo& c) {
    ReadId(r, c.id);
    // Rows may share a group: the lookup by group answers with the first of them in key order,
    // while the map by id holds them all.
    r.Int("groupId", c.groupId);
    int32_t repeated = 0;
    // Read by the Dic rule, not the Treasure rule used for chest weights; the two differ in which
    // pairs they accept, so they are not interchangeable.
    if (!r.PairMap("precondition", PairRule::Dic, c.precondition, repeated))
        return RepeatedKey(r, "precondition", repeated);
    r.IntList("combination", c.combination);
    r.Int("unlockLevel", c.unlockLevel);
    r.IntList("combine", c.combine);
    r.Bool("isSuperWeapon", c.isSuperWeapon);
    return std::nullopt;
}

// The nested lists are read column by column and their lengths are not compared here, so code that
// walks them side by side has to check each index itself.
void ReadMonsterRefreshRow(RowReader& r, MonsterRefreshConfigInfo& c) {
    ReadId(r, c.id);
    r.IntList("startTime", c.startTime);
    r.IntListList("entityId", c.entityId);
    r.IntListList("num", c.num);
    r.FloatListList("refreshInterval", c.refreshInterval);
    r.IntListList("refreshNum", c.refreshNum);
    r.Bool("notCompensate", c.notCompensate);
}

void ReadHeroRow(RowReader& r, HeroConfigInfo& c) {
    ReadId(r, c.id);
    r.IntList("skill", c.skill);
    r.Int("hp", c.hp);
    r.Int("attack", c.attack);
    r.Int("entity", c.entity);
    r.Int("name", c.name);
    // The misspelt name is the key looked up in the script table, so it can change only together
    // with the table.
    r.Int("discription", c.discription);
}

}  // namespace horde::battle
