// Level-up and chest draws in a real battle: 200 DropSkill rows, a hero with 12 skills, the
// scripts reached through the real call bridge.
// (1) The level-up draw (RandomSkill): the rules ask the scripts for the last stage once per row,
//     so its floor is 200 raw Lua calls of that function (lua_getglobal, lua_getfield, lua_pcall);
//     reported: us per draw, the ratio against that floor and heap allocations per draw.
// (2) The chest's candidates (CaculateBoxDropList) against a plain port that builds fresh lists
//     and looks the hero's skills up by scanning: us per call, the plain / ours ratio and
//     allocations per call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleManager.h"
#include "battle/BattleModule.h"
#include "battle/TableManager.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "common/HeapCounter.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/lua/LuaEnv.h"
#include "engine/render/Camera.h"
#include "script/LuaManager.h"

namespace {

using namespace horde;
using battle::BattleManager;
using Clock = std::chrono::steady_clock;

// 100 active and 100 passive groups (three levels each), 10 of the actives with a super weapon
// row that needs them at level 2; the hero holds 6 actives and 6 passives at level 1 or 2.
constexpr const char* kScripts = R"(
Tables = {}
LuaDataTableUtils = {}
function LuaDataTableUtils:GetDataConfig(name) return Tables[name] end
GameLevelUtils = {}
function GameLevelUtils:getLastStageId() return 10 end
function GameLevelUtils:getIsPassGuideStage() return true end
Tables.ConstConfig = {levelUpExp = {10}, dropSuperWeapon = 10, dropExistSkill = 50, dropBoxSuperWeapon = 30}
Tables.EntityBase = {[1] = {id = 1, resPath = "Hero"}}
Tables.Entity = {[3001001] = {id = 3001001, type = 3, entityBase = 1},
                 [4001005] = {id = 4001005, type = 4, entityBase = 1, skill = {9001001}}}
Tables.Hero = {[1001] = {id = 1001, entity = 3001001, hp = 100}}
Tables.GameLevel = {[1] = {id = 1, levelType = 2, fullFall = {4001005}, activeSkillNum = 8, passiveSkillNum = 8,
                           dropCoinMin = 1, dropCoinMax = 3}}
Tables.MonsterRefresh = {}
Tables.Skill = {[9001001] = {id = 9001001, group = 9001, level = 1, maxLevel = 1, activeSkill = 0}}
Tables.DropSkill = {}
local id = 0
for g = 1, 200 do
    local group = (g <= 100) and (1000 + g) or (2000 + g)
    for lv = 1, 3 do
        Tables.Skill[group * 1000 + lv] = {id = group * 1000 + lv, group = group, level = lv, maxLevel = 3,
                                           activeSkill = (g <= 100) and 1 or 2}
    end
    id = id + 1
    local row = {id = id, groupId = group}
    if g > 190 then  -- ten super weapons in the last rows
        row.isSuperWeapon = true
        row.precondition = {{1000 + (g - 190), 2}}
    end
    Tables.DropSkill[id] = row
end
)";

// Answers each load inside the call itself, so a battle set up with it needs no later frame for
// its prefabs to arrive. Every address gets a template built from the same empty JSON object; the
// address is kept only as the entry's name.
class SyncLoader final : public battle::BattleAssetLoader {
public:
    explicit SyncLoader(engine::World& world) : world_(world) {}
    void LoadPrefabAsset(std::string_view address, Callback callback) override {
        engine::CatalogEntry entry{.address = std::string(address), .file = "Prefab.json", .kind = engine::AssetKind::Template};
        auto built = engine::TemplateAsset::Build(entry, "{}", world_);
        // A failed build still runs the callback, with a null asset and an error text, so the
        // caller is not left waiting.
        callback(built ? built.value() : nullptr, built ? "" : "unbuilt");
    }

private:
    engine::World& world_;
};

// Silences the log for its lifetime. The initializer installs the empty sink and keeps the one it
// replaced, which the destructor puts back, so nested uses must end in reverse order.
struct Quiet {
    engine::LogSink previous = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    ~Quiet() { engine::Debug::SetSink(previous); }
};

// One battle with its hero and 12 skills.
struct Stand {
    // Member order matters. Members die in reverse, so the log stays silent until the rest are
    // gone, and the Lua environment outlives the world and this holder's reference to the tables.
    Quiet quiet;
    lua::LuaEnv env;
    engine::World world;
    std::shared_ptr<battle::TableManager> tables = std::make_shared<battle::TableManager>();
    BattleManager* battle = nullptr;

    // Builds the battle in dependency order: script environment, then the tables read from it,
    // then the asset loader and the scene, and the battle manager last. The throws stop the run
    // when a stage left nothing to measure.
    Stand() {
        script::LuaManager::Instance().Reset();
        // The singleton is given a plain pointer to a member of this object, so the destructor has
        // to reset it before the environment goes.
        script::LuaManager::Instance().LuaEnv = &env;
        env.DoString(kScripts, "bench");
        if (!tables->Init()) throw std::runtime_error("tables");
        battle::BattleModule::Instance().Reset();
        // The loader has to be in place before the battle's Init, since the hero is expected to
        // exist as soon as Init returns.
        battle::BattleModule::Instance().SetAssetLoader(std::make_unique<SyncLoader>(world));
        engine::GameObject* scene = world.CreateGameObject("BattleScene");
        engine::GameObject* rig = world.CreateGameObject("CameraRoot", scene->transform());
        world.CreateGameObject("BattleCamera", rig->transform())->AddComponent<engine::Camera>()->SetOrthographicSize(8);
        // The named roots and the camera are put under the scene object before the battle manager
        // is added to it, so its Init meets a complete scene tree.
        for (const char* name : {"MainRoot", "ItemRoot", "BulletRoot", "JumpNumberRoot", "RecyclePoolRoot", "BgRoot"})
            world.CreateGameObject(name, scene->transform());
        battle = scene->AddComponent<BattleManager>();
        // The start parameters are made as a real Lua table by running a small chunk. Its ids,
        // level 1 and hero 1001, must exist in the script tables above.
        battle->Init(env.LoadString("return {gameLevelId = 1, heroId = 1001, baseHp = 100, baseAttack = 10}")
                         .Call<lua::LuaTable>(),
                     tables);
        // A zero guid means no hero was made. Checking right after Init works because the loader
        // answers synchronously.
        if (battle->SkillMgr()->HeroGuid() == 0) throw std::runtime_error("no hero");
        for (int i = 1; i <= 6; ++i) {
            // Odd i gives level 2 and even i level 1. The super weapon rows ask for level 2, so of
            // groups 1001 to 1006 only 1001, 1003 and 1005 meet their row's condition.
            battle->SkillMgr()->SetOrAddHeroSkill(1000 + i, 1 + i % 2, 0);
            battle->SkillMgr()->SetOrAddHeroSkill(2100 + i, 1 + i % 2, 0);
        }
        // Six actives and six passives from distinct groups must give exactly 12 entries; any
        // other size would mean the benchmarks run on a different load than the one they describe.
        if (battle->SkillMgr()->GetPlayerSkillList().size() != 12) throw std::runtime_error("skills");
    }
    ~Stand() {
        // The battle is shut down first, while the module, the script manager and the environment
        // it was started with are still there.
        battle->UnInit();
        battle::BattleModule::Instance().Reset();
        script::LuaManager::Instance().Reset();
    }
};

// The floor of the level-up draw: the per-row script call alone.
int RawStageCalls(lua_State* L, int rows) {
    // The results are added up and returned so that the calls have a use. With 200 rows and a
    // stage id of 10 the sum is 2000.
    int sum = 0;
    for (int i = 0; i < rows; ++i) {
        lua_getglobal(L, "GameLevelUtils");
        lua_getfield(L, -1, "getLastStageId");
        // The script function is declared with a colon, so it expects its table as the first
        // argument. The table sits just below the function on the stack, hence index -2.
        lua_pushvalue(L, -2);
        lua_pcall(L, 1, 1, 0);
        sum += static_cast<int>(lua_tointeger(L, -1));
        // The protected call has replaced the function and its argument with one result. Popping
        // that and the table leaves the stack as it was, so it does not grow with the number of
        // rows.
        lua_pop(L, 2);
    }
    return sum;
}

// Times one draw and then the bare script calls in the same pass, so both halves meet similar
// machine conditions. Each is summed over the passes and averaged at the end.
void BM_LevelUpDraw(benchmark::State& state) {
    Stand stand;
    BattleManager& b = *stand.battle;
    lua_State* L = stand.env.State();
    // The row count comes from the loaded tables rather than a constant, so the floor makes one
    // call per row even if the script data is changed.
    const int rows = static_cast<int>(stand.tables->GetAllDropTable().size());
    b.RandomSkill();  // warm: scratch lists grown
    double oursUs = 0, floorUs = 0, allocs = 0;
    int64_t runs = 0;
    size_t sink = 0;
    for (auto _ : state) {
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        b.RandomSkill();
        auto t1 = Clock::now();
        // Read before the raw calls start, so that allocations made by the floor are not charged
        // to the draw.
        uint64_t a1 = bench::HeapAllocations();
        sink += static_cast<size_t>(RawStageCalls(L, rows));
        auto t2 = Clock::now();
        sink += b.ChooseDropList.size();
        oursUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        floorUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        allocs += static_cast<double>(a1 - a0);
        ++runs;
    }
    benchmark::DoNotOptimize(sink);
    const double n = static_cast<double>(runs);
    state.counters["ours_us"] = oursUs / n;
    state.counters["raw_calls_us"] = floorUs / n;
    // Above 1, the draw costs more than its script calls alone; a ratio of 1.5 would mean half as
    // much again on top of the floor.
    state.counters["ours/raw_calls"] = oursUs / floorUs;
    state.counters["allocs_per_draw"] = allocs / n;
}
// No iteration count is fixed here, so the library chooses it and may run the function more than
// once, building a new Stand each time. The counters are therefore averages over runs, not totals.
BENCHMARK(BM_LevelUpDraw)->Unit(benchmark::kMicrosecond);

// A direct port of the chest's candidate rules: fresh lists each call, the hero's skills looked up
// by scanning the drop table and the skill list for each test.
void PlainBoxDropList(const battle::TableManager& tables, const std::vector<battle::SkillInstance*>& heroSkills,
                      std::vector<int32_t>& superOut, std::vector<int32_t>& ordinaryOut) {
    // Returns the first held skill of a group, or null if the hero has none. This scan runs for
    // each test, which is the cost the plain version is meant to show.
    auto owned = [&](int32_t group) -> const battle::SkillInstance* {
        for (const battle::SkillInstance* s : heroSkills)
            if (s->GroupId() == group) return s;
        return nullptr;
    };
    std::vector<int32_t> super;
    std::vector<int32_t> ordinary;
    for (const battle::SkillInstance* s : heroSkills) {
        const battle::SkillConfigInfo& row = *s->skillConfigInfo;
        if (row.activeSkill == 1) {
            for (const auto& [id, drop] : tables.GetAllDropTable()) {
                // Skips ordinary rows and super weapons the hero already holds.
                if (!drop->isSuperWeapon || owned(drop->groupId)) continue;
                // A row counts if its precondition names the skill at hand and the hero meets the
                // whole list. Skill 1001 at level 2 finds the row asking for {1001, 2} and adds
                // group 2191; skill 1002 at level 1 is named by the next row but falls short of
                // level 2, so it adds nothing.
                bool names = false, met = true;
                for (const auto& [g, least] : drop->precondition) {
                    if (g == row.groupId) names = true;
                    const battle::SkillInstance* held = owned(g);
                    if (!held || held->skillConfigInfo->level < least) met = false;
                }
                if (names && met) {
                    // Two held actives may be named by the same precondition, which would bring
                    // the same super weapon here twice; the scan keeps one entry.
                    bool seen = false;
                    for (int32_t x : super) seen = seen || x == drop->groupId;
                    if (!seen) super.push_back(drop->groupId);
                    // An active skill contributes at most one super weapon, the first match in
                    // table order. The search ends even when that match was already listed.
                    break;
                }
            }
        }
        // One entry per level still to gain, for actives and passives alike: level 1 of 3 adds the
        // group twice, level 2 once, a full skill not at all. The bench hero gets 6 * 2 + 6 * 1 =
        // 18 entries.
        for (int32_t k = row.level; k < row.maxLevel; ++k) ordinary.push_back(row.groupId);
    }
    // Assignment replaces what the caller's lists held, so the same vectors can be passed again
    // and again without growing.
    superOut = super;
    ordinaryOut = ordinary;
}

void BM_ChestCandidates(benchmark::State& state) {
    Stand stand;
    BattleManager& b = *stand.battle;
    std::vector<int32_t> super, ordinary, plainSuper, plainOrdinary;
    // Both versions run once before timing and must agree in content and order, since vector
    // comparison checks both. Otherwise the ratio would compare different work.
    b.CaculateBoxDropList(super, ordinary);
    // Fetched once outside the timed loop, so the plain version is not charged for collecting the
    // hero's skills.
    const std::vector<battle::SkillInstance*> heroSkills = b.SkillMgr()->GetPlayerActiveAndPassiveSkillList();
    PlainBoxDropList(*stand.tables, heroSkills, plainSuper, plainOrdinary);
    if (super != plainSuper || ordinary != plainOrdinary) {
        state.SkipWithError("the plain port disagrees");
        return;
    }
    // A single call is short next to the cost of reading the clock, so a pass times 200 of them
    // and divides.
    constexpr int kCalls = 200;
    double oursUs = 0, plainUs = 0, oursAllocs = 0, plainAllocs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        uint64_t a0 = bench::HeapAllocations();
        auto t0 = Clock::now();
        for (int i = 0; i < kCalls; ++i) b.CaculateBoxDropList(super, ordinary);
        auto t1 = Clock::now();
        uint64_t a1 = bench::HeapAllocations();
        for (int i = 0; i < kCalls; ++i) PlainBoxDropList(*stand.tables, heroSkills, plainSuper, plainOrdinary);
        auto t2 = Clock::now();
        uint64_t a2 = bench::HeapAllocations();
        // Makes the compiler treat the lists as used, so the work that fills them is not dropped.
        benchmark::DoNotOptimize(super.data());
        benchmark::DoNotOptimize(plainSuper.data());
        oursUs += std::chrono::duration<double, std::micro>(t1 - t0).count() / kCalls;
        plainUs += std::chrono::duration<double, std::micro>(t2 - t1).count() / kCalls;
        oursAllocs += static_cast<double>(a1 - a0) / kCalls;
        plainAllocs += static_cast<double>(a2 - a1) / kCalls;
        ++runs;
    }
    const double n = static_cast<double>(runs);
    state.counters["ours_us"] = oursUs / n;
    state.counters["plain_us"] = plainUs / n;
    // This ratio is the other way up from the level-up one: here a value above 1 means the manager
    // is faster than the plain port.
    state.counters["plain/ours"] = plainUs / oursUs;
    state.counters["ours_allocs"] = oursAllocs / n;
    state.counters["plain_allocs"] = plainAllocs / n;
}
BENCHMARK(BM_ChestCandidates)->Unit(benchmark::kMicrosecond);

}  // namespace
