// The demo's battle content. The data tables are read the way the game reads them: through the
// demo's own LuaDataTableUtils, which requires "DataTable.<Name>"; every id one table names in
// another must exist, so later battle code can play the demo content as it is. The battle's
// templates must be catalogued and build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "battle/BattleBindings.h"
#include "battle/BattleManager.h"
#include "battle/BattleModule.h"
#include "battle/JumpNumberManager.h"
#include "battle/TableManager.h"
#include "battle/units/ItemInstance.h"
#include "battle/units/UnitManager.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/SpriteComponentType.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/World.h"
#include "engine/core/Debug.h"
#include "engine/lua/LuaEnv.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "hud/HUDBehaviour.h"
#include "hud/HudComponentTypes.h"
#include "script/LuaManager.h"

using namespace horde;
using namespace horde::battle;

namespace {

// The source directory comes from the environment; without it the tests have to run from the
// source root.
std::filesystem::path Demo() {
    const char* root = std::getenv("HORDE_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "demo";
}
std::filesystem::path LuaRoot() { return Demo() / "Assets/GameAsset/Lua"; }

// A file that cannot be opened gives an empty text and no error, so a missing file shows up later
// as a failed parse or build. Binary mode keeps the bytes as they are on disk.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads the demo's tables once for each test through a real Lua environment. The outcome of the
// load is kept and not asserted in SetUp, so each test starts by checking it before it reads a
// table.
class DemoTablesTest : public testing::Test {
protected:
    void SetUp() override {
        // Turns a module name into a file: "Utils.LuaDataTableUtils" becomes
        // Utils/LuaDataTableUtils.lua.txt under the Lua root. An empty result says that this
        // loader has no such module.
        env.AddLoader([](std::string& path) -> std::optional<std::string> {
            std::string file = path;
            std::replace(file.begin(), file.end(), '.', '/');
            const std::filesystem::path script = LuaRoot() / (file + ".lua.txt");
            if (!std::filesystem::exists(script)) return std::nullopt;
            return ReadText(script);
        });
        // The Lua manager is a singleton shared by all tests in the process, so what an earlier
        // test left is cleared before this environment is put in. The table utilities must be
        // loaded next, since the table initialisation reads through them.
        script::LuaManager::Instance().Reset();
        script::LuaManager::Instance().LuaEnv = &env;
        env.DoString("require 'Utils.LuaDataTableUtils'");
        result = std::make_unique<engine::Outcome<void>>(tables.Init());
    }
    // The singleton holds a bare pointer to this fixture's environment, which is destroyed right
    // after; without the reset the pointer would dangle into the next test.
    void TearDown() override { script::LuaManager::Instance().Reset(); }

    bool HasUnit(int32_t id) const { return tables.GetUnitConfigInfo(id) != nullptr; }
    bool HasSkill(int32_t id) const { return tables.SkillTable().Contains(id); }

    // Declared before the environment and the tables, so it is already capturing when they are
    // built and while they load.
    engine::LogCapture log;
    lua::LuaEnv env;
    TableManager tables;
    std::unique_ptr<engine::Outcome<void>> result;
};

TEST_F(DemoTablesTest, LoadCleanly) {
    ASSERT_TRUE(*result) << result->error();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
    EXPECT_FALSE(tables.UnitTable().empty());
    EXPECT_FALSE(tables.SkillTable().empty());
    EXPECT_FALSE(tables.LevelUpExp.empty());
}

TEST_F(DemoTablesTest, HoldTheContentTheBattleNeeds) {
    ASSERT_TRUE(*result);
    auto hero = tables.GetHeroConfigInfo(1001);  // the hero of heroId 0
    ASSERT_TRUE(hero);
    // Guards the lines below, which dereference the hero's unit without a check of their own.
    ASSERT_TRUE(HasUnit(hero->entity));
    EXPECT_EQ(tables.GetUnitConfigInfo(hero->entity)->type, 3);
    EXPECT_FALSE(tables.GetUnitConfigInfo(hero->entity)->skillList.empty());  // the weapon
    EXPECT_TRUE(HasUnit(5001001));   // the boss-arena post
    EXPECT_EQ(tables.GetUnitConfigInfo(5001001)->type, 5);
    EXPECT_TRUE(HasSkill(40059001));  // given on revive

    // Counting through operator[] makes a type without any template read as 0, so its check fails
    // instead of throwing.
    std::map<int, int> kinds;  // unit type -> templates
    for (const auto& [id, unit] : tables.UnitTable()) ++kinds[unit->type];
    EXPECT_GE(kinds[1], 5);  // three little kinds, an elite, a boss
    EXPECT_GE(kinds[2], 2);
    EXPECT_GE(kinds[4], 3);  // experience, coins, a chest

    ASSERT_TRUE(tables.GetLevelConfigInfo(1));
    EXPECT_FALSE(tables.GetLevelConfigInfo(1)->bossRefresh.empty());
    EXPECT_FALSE(tables.GetLevelConfigInfo(1)->eliteRefresh.empty());
}

TEST_F(DemoTablesTest, EveryNamedIdExists) {
    ASSERT_TRUE(*result);
    for (const auto& [id, unit] : tables.UnitTable()) {
        for (int32_t s : unit->skillList) EXPECT_TRUE(HasSkill(s)) << "unit " << id << " skill " << s;
        for (int32_t d : unit->dropItemEntity) EXPECT_TRUE(HasUnit(d)) << "unit " << id << " drop " << d;
        EXPECT_FALSE(unit->resPath.empty()) << id;
    }
    for (const auto& [id, skill] : tables.SkillTable()) {
        // For these two effect types the first parameter list holds unit ids. Other types may keep
        // something else there, so their numbers are not looked up.
        if (skill->effectType == 1 || skill->effectType == 19) {
            for (int32_t t : skill->effectParam1) EXPECT_TRUE(HasUnit(t)) << "skill " << id << " spawns " << t;
        }
        // A skill is reached by group and level, so each group in the table needs a row for level
        // 1, even if the row at hand is a higher level.
        EXPECT_TRUE(tables.GetSkillConfigInfoByGroupIdAndLevel(skill->groupId, 1)) << "group " << skill->groupId;
        EXPECT_LE(skill->level, skill->maxLevel) << id;
    }
    for (const auto& [id, drop] : tables.DropTable()) {
        EXPECT_TRUE(tables.GetSkillConfigInfoByGroupIdAndLevel(drop->groupId, 1)) << "drop " << id;
        // A precondition is a pair of group and level, and that exact level must have a row, not
        // just the group.
        for (const auto& [group, level] : drop->precondition)
            EXPECT_TRUE(tables.GetSkillConfigInfoByGroupIdAndLevel(group, level)) << "drop " << id;
    }
    for (const auto& [id, level] : tables.LevelTable()) {
        // The three wave lists have the same shape and refer to the same refresh table, so one
        // loop over pointers serves them all.
        for (const IntList* waves : {&level->monsterRefresh, &level->eliteRefresh, &level->bossRefresh})
            for (int32_t w : *waves) EXPECT_TRUE(tables.GetMonsterRefreshConfigInfo(w)) << "level " << id;
        for (const auto& [chest, weight] : level->treasureProbability) EXPECT_TRUE(HasUnit(chest)) << chest;
        for (int32_t item : level->fullFall) {
            ASSERT_TRUE(HasUnit(item)) << item;
            const IntList& skills = tables.GetUnitConfigInfo(item)->skillList;
            // Asserted, because the next line reads the first skill.
            ASSERT_FALSE(skills.empty()) << item;
            EXPECT_LE(tables.GetSkillConfigInfo(skills[0])->activeSkill, 0) << "a fallback item's skill " << skills[0];
        }
        // Strictly less: a range with equal ends fails too.
        EXPECT_LT(level->dropCoinMin, level->dropCoinMax);
    }
    for (const auto& [id, wave] : tables.RefreshTable()) {
        // A wave is stored as parallel lists: start time i belongs to entity group i. The assert
        // ends the test on a mismatch, before the groups are walked.
        ASSERT_EQ(wave->startTime.size(), wave->entityId.size()) << id;
        for (size_t i = 0; i < wave->entityId.size(); ++i) {
            // Inside group i the lists run in parallel again, so a group of three entities needs
            // three counts, three intervals and three refresh numbers.
            EXPECT_EQ(wave->entityId[i].size(), wave->num[i].size()) << id;
            EXPECT_EQ(wave->entityId[i].size(), wave->refreshInterval[i].size()) << id;
            EXPECT_EQ(wave->entityId[i].size(), wave->refreshNum[i].size()) << id;
            for (int32_t e : wave->entityId[i]) EXPECT_TRUE(HasUnit(e)) << "wave " << id << " entity " << e;
        }
    }
    // These id lists live outside the big tables and each refers to a different one: skills, units
    // and drop skills by group.
    for (int32_t s : tables.soundSkillIdList) EXPECT_TRUE(HasSkill(s)) << s;
    for (int32_t t : tables.battleBoxGuide) EXPECT_TRUE(HasUnit(t)) << t;
    for (int32_t g : tables.NewPlayerGuideSkills) EXPECT_TRUE(tables.GetDropSkillConfigInfoByGroupId(g)) << g;
}

// Items and posts load their objects, pick-up effects and the chest arrow by address: each must be
// there and build, or the drop never shows (or waits for ever for its effect).
TEST_F(DemoTablesTest, EveryItemAndPostHasItsObjectsCatalogued) {
    ASSERT_TRUE(*result);
    auto catalog = engine::ContentCatalog::Parse(ReadText(Demo() / "catalog.json"));
    ASSERT_TRUE(catalog) << catalog.error();
    // The component types have to be registered before the first build, because the templates are
    // made up of them.
    RegisterBattleComponentTypes();
    engine::RegisterSpriteRendererComponentType(Demo().string());
    engine::World world;
    // An assert inside the lambda leaves only the lambda, so one missing address is reported and
    // the remaining ones are still checked.
    auto builds = [&](const std::string& address) {
        const engine::CatalogEntry* entry = catalog.value().Find(address);
        ASSERT_TRUE(entry) << address;
        auto prefab = engine::TemplateAsset::Build(*entry, ReadText(Demo() / entry->file), world);
        EXPECT_TRUE(prefab) << address << ": " << prefab.error();
    };
    // Puts the name in place of the three characters "{0}". The path must contain that mark, as
    // replace throws when the search finds nothing.
    auto other = [](std::string_view name) {
        std::string address(UnitManager::otherPath);
        return address.replace(address.find("{0}"), 3, name);
    };
    for (const auto& [id, unit] : tables.UnitTable()) {
        UnitType type = static_cast<UnitType>(unit->type);
        // The other unit types are skipped here; only items and posts have their object and effect
        // addresses checked.
        if (type != UnitType::Item && type != UnitType::Obstacle) continue;
        builds(UnitManager::GetResourcePath(unit->resPath, type));
        std::string_view effect = ItemInstance::PickEffectName(unit->resPath);
        // An empty name means that the item has no pick-up effect, so there is nothing to build.
        if (!effect.empty()) builds(other(effect));
    }
    if (!tables.battleBoxGuide.empty()) builds(other(ItemInstance::kBoxGuideName));
    for (const auto& [id, skill] : tables.SkillTable()) {
        // For this effect type the dropped units are in the second parameter list, not the first.
        if (skill->effectType != 3) continue;
        for (int32_t t : skill->effectParam2) EXPECT_TRUE(HasUnit(t)) << "skill " << id << " drops " << t;
    }
}

// The skill shapes the demo shows off: a levelled hero weapon, a passive line, the dash, and bullets
// that orbit, lob and spiral; monsters with timed and loop skills.
TEST_F(DemoTablesTest, ShowEverySkillShape) {
    ASSERT_TRUE(*result) << result->error();
    auto row = [&](int32_t id) { return tables.GetSkillConfigInfo(id); };
    bool levelled = false, passive = false, dash = false;
    // Collects the action types of the units that active skills spawn. An id without a unit is
    // passed over here, as the test of named ids reports it.
    std::set<int32_t> actions;
    for (const auto& [id, skill] : tables.SkillTable()) {
        // Starts from the level 1 row, so a group is judged once, and then asks for each level up
        // to the maximum. With a maximum of 5, a missing level 3 is enough to rule the group out;
        // one complete group satisfies the test.
        if (skill->activeSkill == 1 && skill->level == 1 && skill->maxLevel > 1) {
            bool all = true;
            for (int32_t l = 1; l <= skill->maxLevel; ++l)
                all = all && tables.GetSkillConfigInfoByGroupIdAndLevel(skill->groupId, l);
            levelled = levelled || all;
        }
        passive = passive || skill->activeSkill == 2;
        // Effect and trigger must match on the same row; two rows with one each do not make a
        // dash.
        dash = dash || (skill->effectType == 25 && skill->triggerType == 11);
        if (skill->activeSkill == 1 && (skill->effectType == 1 || skill->effectType == 19))
            for (int32_t t : skill->effectParam1)
                if (ConfigRef<UnitConfigInfo> unit = tables.GetUnitConfigInfo(t)) actions.insert(unit->actionType);
    }
    EXPECT_TRUE(levelled);
    EXPECT_TRUE(passive);
    EXPECT_TRUE(dash);
    for (int32_t action : {9, 10, 12}) EXPECT_TRUE(actions.count(action)) << "action type " << action;
    bool timed = false, looped = false;
    for (const auto& [id, unit] : tables.UnitTable()) {
        if (unit->type != 1) continue;
        int loops = 0;
        for (int32_t s : unit->skillList)
            if (ConfigRef<SkillConfigInfo> skill = row(s)) {
                // A timed skill is one with trigger type 1 that is not a loop skill, so the same
                // row cannot count for both.
                timed = timed || (skill->triggerType == 1 && skill->loopSkill <= 0);
                // A loop skill needs a skill animation: its end readies the next one.
                if (skill->loopSkill > 0 && skill->animationType > 0) ++loops;
            }
        // The count starts again for each monster, so two loop skills spread over two monsters are
        // not enough.
        looped = looped || loops >= 2;
    }
    EXPECT_TRUE(timed);
    EXPECT_TRUE(looped);
}

TEST(DemoBattleTemplates, EveryPreloadAndTheSceneAreCataloguedAndBuild) {
    auto catalog = engine::ContentCatalog::Parse(ReadText(Demo() / "catalog.battle.json"));
    ASSERT_TRUE(catalog) << catalog.error();
    // The list comes from the module's own preload table, so an asset added there is checked here
    // without touching the test. The scene and the stage ground are loaded by other ways and are
    // added by hand.
    std::vector<std::string> addresses(BattleModule::kPreloadAssets.begin(), BattleModule::kPreloadAssets.end());
    addresses.push_back(BattleModule::kScenePath);
    addresses.push_back("Assets/GameAsset/Battle/Bg/StageBg_1.prefab");  // the demo's CSCallLuaUtils.getCurrentStageBg
    RegisterBattleComponentTypes();
    // The battle scene contains HUD components as well, so their types are registered too, with
    // the demo folder as the root for their files.
    hud::RegisterHudComponentTypes(Demo().string());
    engine::RegisterSpriteRendererComponentType(Demo().string());
    engine::World world;
    for (const std::string& address : addresses) {
        const engine::CatalogEntry* entry = catalog.value().Find(address);
        // Ends the test at the first address that is missing. As the scene's path is in the list,
        // the lookups after the loop can dereference their result.
        ASSERT_TRUE(entry) << address;
        EXPECT_EQ(entry->kind, engine::AssetKind::Template) << address;
        auto prefab = engine::TemplateAsset::Build(*entry, ReadText(Demo() / entry->file), world);
        EXPECT_TRUE(prefab) << address << ": " << prefab.error();
    }
    // Built once more to keep the result, since the loop drops its prefabs. The checks below look
    // at the prefab itself and need no instance.
    auto scene = engine::TemplateAsset::Build(*catalog.value().Find(BattleModule::kScenePath),
                                              ReadText(Demo() / catalog.value().Find(BattleModule::kScenePath)->file),
                                              world);
    ASSERT_TRUE(scene);
    // These paths start at the scene's root and are matched by name, so renaming or moving a node
    // in the scene breaks them.
    for (const char* root : {"MainRoot", "ItemRoot", "BulletRoot", "JumpNumberRoot", "RecyclePoolRoot",
                             "BgRoot/LevelType1", "CameraRoot/BattleCamera"})
        EXPECT_TRUE(scene.value()->root()->transform()->Find(root)) << root;
    // The battle runs on the scene's root, and its camera is the size the view measure expects.
    EXPECT_TRUE(scene.value()->root()->GetComponent<BattleManager>());
    const engine::Camera* camera = scene.value()->root()->transform()->Find("CameraRoot/BattleCamera")->gameObject()
                                       ->GetComponent<engine::Camera>();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->orthographicSize(), 8.0f);
}

// The scene's "HUD" is what the damage numbers go through: the manager finds it, it initialises
// over the demo atlas, and a hit becomes a floating number drawn on the scene's "UICamera".
TEST(DemoBattleTemplates, TheSceneCarriesTheHudTheDamageNumbersFind) {
    auto catalog = engine::ContentCatalog::Parse(ReadText(Demo() / "catalog.battle.json"));
    ASSERT_TRUE(catalog) << catalog.error();
    RegisterBattleComponentTypes();
    hud::RegisterHudComponentTypes(Demo().string());
    engine::RegisterSpriteRendererComponentType(Demo().string());
    engine::World world;
    const engine::CatalogEntry* entry = catalog.value().Find(BattleModule::kScenePath);
    ASSERT_TRUE(entry);
    auto scene = engine::TemplateAsset::Build(*entry, ReadText(Demo() / entry->file), world);
    ASSERT_TRUE(scene) << scene.error();
    // A live instance is needed here, unlike in the test above, because the manager has to find
    // the HUD among the objects of a running scene.
    engine::GameObject* root = scene.value()->Instantiate();
    ASSERT_TRUE(root);
    BattleManager* battle = root->GetComponent<BattleManager>();
    ASSERT_TRUE(battle);

    // Capturing starts only now, so messages from building the scene do not count against the
    // numbers.
    engine::LogCapture log;
    JumpNumberManager numbers(*battle);
    // Init is what looks up the HUD, so the pointer is read after it; on failure the first
    // captured message is shown, if there is one.
    numbers.Init();
    hud::HUDBehaviour* display = numbers.hud();
    ASSERT_TRUE(display) << (log.Texts().empty() ? "" : log.Texts().front());
    EXPECT_TRUE(display->IsInit());
    engine::Camera* ui = hud::HUDBehaviour::GetHUDUICamera();
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->gameObject()->GetName(), "UICamera");
    EXPECT_TRUE(hud::HUDBehaviour::GetHUDMainCamera());

    // A change of -25 is shown with its sign, and each character becomes one entry in the vertex
    // list, hence three. The title is looked up by the context's current id straight after the
    // call, before another number can take its place.
    numbers.CreateInstance(root->transform()->Find("MainRoot"), -25);
    const hud::HUDTitle* title = display->JPContext()->GetTitles().Find(display->JPContext()->TitleId);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->VertexList.size(), 3);  // "-", "2", "5"
    for (const auto& text : log.Texts()) EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    // Shut down while the battle it was built on still exists.
    numbers.UnInit();

    // Every level type has a ground whose picture the level manager fills in.
    for (const char* ground : {"BgRoot/LevelType1", "BgRoot/LevelType2", "BgRoot/LevelType3"}) {
        // Searched in the instance and not in the prefab. The assert guards the line below, which
        // goes through the node to its renderer.
        engine::Transform* t = root->transform()->Find(ground);
        ASSERT_TRUE(t) << ground;
        EXPECT_TRUE(t->gameObject()->GetComponent<engine::SpriteRenderer>()) << ground;
    }
}

}  // namespace
