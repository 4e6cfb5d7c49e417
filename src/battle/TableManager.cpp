/*
 * Turns the scripts' data tables into typed, shared records and answers lookups on them. Init
 * empties the maps, reads the constants into the manager's own fields and then sends each row
 * table through ReadRows, which sorts the rows, has a reader from TableRows fill a record and
 * files it under its id. Two extra indexes, by skill group and level and by drop group, are filled
 * during that pass, so they depend on its row order. The static conversions at the end use none of
 * this state and work without Init.
 */
#include "battle/TableManager.h"

#include <algorithm>
#include <fmt/format.h>

#include "battle/TableRows.h"
#include "engine/lua/LuaStack.h"
#include "foundation/EngineExtension.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"

namespace horde::battle {

using GameFramework::Log;

namespace {

// Packs the group into the upper 32 bits and the level into the lower 32, so group 2, level 3
// becomes 2 x 4294967296 + 3 = 8589934595. The unsigned cast keeps a negative level from spreading
// its sign bits over the group.
int64_t GroupLevelKey(int32_t groupId, int32_t level) {
    return (static_cast<int64_t>(groupId) << 32) | static_cast<uint32_t>(level);
}

// A data error: logged at once, and the first one becomes Init's result.
class Errors {
public:
    void Add(std::string message) {
        Log::Error(message);
        // An empty first_ means that no error was met, so a message passed in must have some text
        // to count.
        if (first_.empty()) first_ = std::move(message);
    }
    bool Any() const { return !first_.empty(); }
    const std::string& First() const { return first_; }

private:
    std::string first_;
};

// Pushes the data table `name` as the scripts give it, or an empty table when they cannot.
void PushDataTable(lua_State* L, std::string_view name, Errors& errors) {
    // Each way out of this function leaves exactly one more table on the stack, which ReadRows
    // counts on when it computes its fixed indexes.
    lua::LuaValue result;
    try {
        result = script::LuaManager::CallLuaFunc<lua::LuaValue>("LuaDataTableUtils", "GetDataConfig", name);
    } catch (const std::exception& e) {
        errors.Add(fmt::format("DataTable {0}: LuaDataTableUtils.GetDataConfig failed: {1}", name, e.what()));
        // The empty table stands in for the one that could not be fetched: the caller finds no
        // rows and goes on with the next table, while the recorded error still makes Init report
        // failure.
        lua_newtable(L);
        return;
    }
    const lua::LuaTable* table = result.TryGet<lua::LuaTable>();
    // A table can be pushed only on the script state it belongs to, so one from another state is
    // refused like a missing one.
    if (!table || table->IsNil() || table->State() != L) {
        errors.Add(fmt::format("DataTable {0}: LuaDataTableUtils.GetDataConfig gave no table", name));
        lua_newtable(L);
        return;
    }
    table->Push(L);
}

// Calls read(L, index) with the table pushed; an empty or absent table reads as nothing.
template <typename R, typename Read>
R WithPushed(const lua::LuaTable& table, Read&& read) {
    lua_State* L = table.State();
    // The stack space is secured before anything is pushed; when it cannot be had, the result is
    // empty, as for an absent table.
    if (!L || table.IsNil() || !lua_checkstack(L, 8)) return R{};
    lua::detail::StackRestore restore{L, lua_gettop(L)};
    table.Push(L);
    R out{};
    read(L, lua_gettop(L), out);
    return out;
}

// Text split at every separator, empty parts kept ("10;" is two parts).
std::vector<std::string_view> SplitKeepEmpty(std::string_view text, char separator) {
    // The parts are views into `text`, so they are valid only as long as the caller's string. An
    // empty text gives one empty part, not zero parts.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

}  // namespace

// The state of one Init: the script state the tables are read from, and the errors met.
struct TableManager::Loading {
    lua_State* L = nullptr;
    Errors errors;

    // Reads the row table `name` into `map` in ascending key order. `read(reader, record)` fills a
    // record and may return a data error; `added(record)` runs for each record taken in. False on a
    // data error: the loading stops there.
    template <typename T, typename Read, typename Added>
    bool ReadRows(std::string_view name, IdMap<ConfigRef<T>>& map, Read&& read, Added&& added);
};

template <typename T, typename Read, typename Added>
bool TableManager::Loading::ReadRows(std::string_view name, IdMap<ConfigRef<T>>& map, Read&& read, Added&& added) {
    // Stack layout from here on: the data table at top + 1, the list of rows at top + 2, and the
    // key and row in hand above them.
    const int top = lua_gettop(L);
    lua::detail::StackRestore restore{L, top};
    PushDataTable(L, name, errors);
    const int table = top + 1;
    lua_newtable(L);  // the rows in traversal order, so they can be taken in key order afterwards
    const int rows = top + 2;
    std::vector<std::pair<int32_t, lua_Integer>> order;  // integer form of the key, slot in `rows`
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // Only the integer form goes into the sort list. The original key stays untouched on the
        // stack, because lua_next needs it to find the next entry.
        const int32_t key = KeyToInt(L, -2);
        const auto slot = static_cast<lua_Integer>(order.size()) + 1;
        lua_rawseti(L, rows, slot);  // pops the row, keeps the key for the traversal
        order.emplace_back(key, slot);
    }
    // Lua's traversal order is unspecified, so the sort makes loading repeatable. Keys 30, 10, 20
    // met in slots 1, 2, 3 are then taken as slots 2, 3, 1. The stable sort keeps keys with the
    // same integer form in the order they were met.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [key, slot] : order) {
        // Drops the previous row and anything left above it, so the stack does not grow with the
        // number of rows.
        lua_settop(L, rows);
        lua_rawgeti(L, rows, slot);
        if (!lua_istable(L, -1)) {
            // Logged directly and not added to `errors`, so a malformed row is passed over without
            // making Init fail.
            Log::Error("DataTable {0}: the row under key {1} is not a table and is skipped", name, key);
            continue;
        }
        RowReader reader(L, lua_gettop(L), name);
        T record;
        if (std::optional<std::string> error = read(reader, record)) {
            errors.Add(std::move(*error));
            return false;
        }
        // The id comes from the row's own "id" column, which the read function hands to the
        // reader. The key in the script table decides only the order.
        const int32_t id = reader.Id();
        auto shared = std::make_shared<const T>(std::move(record));
        // On a repeated id the row that came first in key order stays in the map, and the second
        // never reaches `added`.
        if (!map.TryAdd(id, shared)) {
            errors.Add(fmt::format("DataTable {0}: the id {1} is used by two rows", name, id));
            return false;
        }
        added(shared);
    }
    return true;
}

engine::Outcome<void> TableManager::Init() {
    // Emptying first matters for a second Init: ids left from the earlier load would otherwise be
    // taken for repeated rows.
    UnInit();
    lua::LuaEnv* env = script::LuaManager::Instance().LuaEnv;
    if (!env) {
        const std::string error = "DataTable: no script environment, the battle tables stay empty";
        Log::Error(error);
        return engine::Failure{error};
    }
    Loading loading;
    loading.L = env->State();
    // Taken before the try block so that the handler knows which height to return to.
    const int top = lua_gettop(loading.L);
    try {
        if (!lua_checkstack(loading.L, 16)) throw std::runtime_error("script stack overflow");
        ReadConstConfig(loading);
        // The returned bool can be ignored because a false result has already left its message in
        // loading.errors.
        ReadRowTables(loading);
    } catch (const std::exception& e) {  // a row whose metatable fails, an exhausted interpreter
        lua_settop(loading.L, top);
        loading.errors.Add(fmt::format("DataTable: reading stopped: {0}", e.what()));
    }
    // The maps are not cleared on failure, so a caller that goes on regardless works with the
    // tables read before the stop.
    if (loading.errors.Any()) return engine::Failure{loading.errors.First()};
    return {};
}

void TableManager::ReadConstConfig(Loading& loading) {
    lua_State* L = loading.L;
    lua::detail::StackRestore restore{L, lua_gettop(L)};
    PushDataTable(L, "ConstConfig", loading.errors);
    // The whole table serves as a single row here: its keys are the column names, so there is no
    // traversal and no id.
    RowReader reader(L, lua_gettop(L), "ConstConfig");
    // The qualifier picks the free function from TableRows; the plain name would find this member
    // function instead.
    battle::ReadConstConfig(reader, *this);
}

bool TableManager::ReadRowTables(Loading& loading) {
    // Adapts a fill function that cannot reject a row to the form ReadRows expects, where an empty
    // optional means success.
    auto plain = [](auto fill) {
        return [fill](RowReader& r, auto& record) -> std::optional<std::string> {
            fill(r, record);
            return std::nullopt;
        };
    };
    auto nothing = [](const auto&) {};

    // Each failed table ends the sequence, so the tables after it stay empty. try_emplace ignores
    // a group that is already present: with two rows of one group under keys 7 and 12, the index
    // keeps the row under 7.
    if (!loading.ReadRows<DropSkillConfigInfo>(
            "DropSkill", dropTable_, ReadDropSkillRow,
            [this](const ConfigRef<DropSkillConfigInfo>& d) { dropByGroup_.try_emplace(d->groupId, d); }))
        return false;
    if (!loading.ReadRows<SkillConfigInfo>(
            "Skill", skillTable_, plain(ReadSkillRow), [this](const ConfigRef<SkillConfigInfo>& s) {
                skillByGroupLevel_.try_emplace(GroupLevelKey(s->groupId, s->level), s);
            }))
        return false;
    // Has to come before "Entity", whose rows look up their base record in this map while they are
    // being read.
    if (!loading.ReadRows<UnitBaseConfigInfo>("EntityBase", unitBaseTable_, plain(ReadUnitBaseRow), nothing))
        return false;
    auto readUnit = [this](RowReader& r, UnitConfigInfo& c) -> std::optional<std::string> {
        ReadUnitRow(r, c);
        const ConfigRef<UnitBaseConfigInfo>* base = unitBaseTable_.Find(c.entityBase);
        if (!base) {
            return fmt::format("DataTable Entity id {0}: \"entityBase\" names {1}, which is no EntityBase row",
                               c.templateId, c.entityBase);
        }
        // These five values have no column of their own in ReadUnitRow. Copying them lets users of
        // a unit record do without a second lookup, and it must happen here because the record
        // becomes const once ReadRows shares it.
        c.resPath = (*base)->resPath;
        c.size = (*base)->size;
        c.stiffnessRate = (*base)->stiffnessRate;
        c.repelRate = (*base)->repelRate;
        c.speed = (*base)->speed;
        return std::nullopt;
    };
    if (!loading.ReadRows<UnitConfigInfo>("Entity", unitTable_, readUnit, nothing)) return false;
    if (!loading.ReadRows<LevelBaseConfigInfo>("GameLevel", levelTable_, ReadLevelRow, nothing)) return false;
    if (!loading.ReadRows<MonsterRefreshConfigInfo>("MonsterRefresh", refreshTable_, plain(ReadMonsterRefreshRow),
                                                    nothing))
        return false;
    return loading.ReadRows<HeroConfigInfo>("Hero", heroTable_, plain(ReadHeroRow), nothing);
}

void TableManager::UnInit() {
    unitTable_.Clear();
    unitBaseTable_.Clear();
    skillTable_.Clear();
    levelTable_.Clear();
    dropTable_.Clear();
    refreshTable_.Clear();
    heroTable_.Clear();
    // The indexes hold references to the same records. Left filled, they would go on answering
    // after the maps are empty, and at the next Init try_emplace would keep the old records.
    skillByGroupLevel_.clear();
    dropByGroup_.clear();
}

// ---------------------------------------------------------------------------------------------
namespace {
template <typename T>
ConfigRef<T> FindIn(const IdMap<ConfigRef<T>>& map, int32_t id) {
    const ConfigRef<T>* found = map.Find(id);
    // Returns a shared reference of its own, so the record outlives a later UnInit for as long as
    // the caller holds it.
    return found ? *found : nullptr;
}
}  // namespace

ConfigRef<UnitConfigInfo> TableManager::GetUnitConfigInfo(int32_t id) const { return FindIn(unitTable_, id); }
ConfigRef<HeroConfigInfo> TableManager::GetHeroConfigInfo(int32_t id) const { return FindIn(heroTable_, id); }
ConfigRef<LevelBaseConfigInfo> TableManager::GetLevelConfigInfo(int32_t id) const { return FindIn(levelTable_, id); }
ConfigRef<DropSkillConfigInfo> TableManager::GetDropSkillConfigInfo(int32_t id) const {
    return FindIn(dropTable_, id);
}
ConfigRef<UnitBaseConfigInfo> TableManager::GetUnitBaseConfigInfo(int32_t id) const {
    return FindIn(unitBaseTable_, id);
}

ConfigRef<SkillConfigInfo> TableManager::GetSkillConfigInfo(int32_t id) const {
    ConfigRef<SkillConfigInfo> found = FindIn(skillTable_, id);
    if (!found) Log::Error("Skill 表没找到 id 为 {0} 的 配置", id);
    return found;
}

ConfigRef<MonsterRefreshConfigInfo> TableManager::GetMonsterRefreshConfigInfo(int32_t id) const {
    ConfigRef<MonsterRefreshConfigInfo> found = FindIn(refreshTable_, id);
    if (!found) Log::Error("MonsterRefresh 表未找到 id = {0} 的对应配置！！！", id);
    return found;
}

ConfigRef<SkillConfigInfo> TableManager::GetSkillConfigInfoByGroupIdAndLevel(int32_t groupId, int32_t level) const {
    // The key must be built by the same function that filled the index, or the lookup would miss.
    auto it = skillByGroupLevel_.find(GroupLevelKey(groupId, level));
    if (it != skillByGroupLevel_.end()) return it->second;
    Log::Error("Skill表没找到groupId = {0} level = {1}的配置", groupId, level);
    return nullptr;
}

ConfigRef<DropSkillConfigInfo> TableManager::GetDropSkillConfigInfoByGroupId(int32_t groupId) const {
    auto it = dropByGroup_.find(groupId);
    if (it != dropByGroup_.end()) return it->second;
    Log::Error("DropSkill 表未找到 groupId = {0} 的对应配置！！！", groupId);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
IntList TableManager::TransferLuaTableToIntList(const lua::LuaTable& table) {
    return WithPushed<IntList>(table, [](lua_State* L, int i, IntList& out) { ReadIntList(L, i, out); });
}

FloatList TableManager::TransferLuaTableToFloatList(const lua::LuaTable& table) {
    return WithPushed<FloatList>(table, [](lua_State* L, int i, FloatList& out) { ReadFloatList(L, i, out); });
}

IntListList TableManager::TransferLuaTableToIntListList(const lua::LuaTable& table) {
    return WithPushed<IntListList>(table, [](lua_State* L, int i, IntListList& out) { ReadIntListList(L, i, out); });
}

FloatListList TableManager::TransferLuaTableToFloatListList(const lua::LuaTable& table) {
    return WithPushed<FloatListList>(table,
                                     [](lua_State* L, int i, FloatListList& out) { ReadFloatListList(L, i, out); });
}

std::unordered_set<int32_t> TableManager::TransferLuaTableToIntHashSet(const lua::LuaTable& table) {
    return WithPushed<std::unordered_set<int32_t>>(
        table, [](lua_State* L, int i, std::unordered_set<int32_t>& out) { ReadIntSet(L, i, out); });
}

// A repeated key is not reported to the caller here, whereas the row readers reject a row that has
// one.
IntPairMap TableManager::TransferLuaTableToDic(const lua::LuaTable& table) {
    return WithPushed<IntPairMap>(
        table, [](lua_State* L, int i, IntPairMap& out) { ReadPairMap(L, i, PairRule::Dic, out); });
}

IntPairMap TableManager::GetTreasureProbability(const lua::LuaTable& table) {
    return WithPushed<IntPairMap>(
        table, [](lua_State* L, int i, IntPairMap& out) { ReadPairMap(L, i, PairRule::Treasure, out); });
}

std::vector<RefreshInfo> TableManager::GetRefreshInfo(std::string_view text) {
    std::vector<RefreshInfo> infos;
    for (std::string_view piece : SplitKeepEmpty(text, '|')) {
        const std::vector<std::string_view> parts = SplitKeepEmpty(piece, ';');
        // An empty text arrives as one piece with a single part, so it ends here and gives an
        // empty result.
        if (parts.size() < 2) continue;
        RefreshInfo info;
        info.refreshStartTime = EngineExtension::ToFloat(parts[0]);
        // Only the first two parts count; anything after a second ';' is ignored. The id list is
        // never empty, since splitting gives at least one part: "10;" yields start time 10 and one
        // id.
        for (std::string_view id : SplitKeepEmpty(parts[1], ',')) info.monsterIdList.push_back(EngineExtension::ToInt(id));
        infos.push_back(std::move(info));
    }
    return infos;
}

}  // namespace horde::battle
