/*
 * Exercises the loading front of the content system: typed loaders with callbacks, their
 * synchronous twins, sprite atlases, asset lists and pooled objects. Requests are queued and
 * answered in Step(), while the synchronous calls return the asset directly. The tests pin down
 * one distinction above all: an asset of the wrong kind is delivered as null, but a load that
 * fails is only logged.
 */
#include "content/ResourceModule.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "content/Pool.h"
#include "content/PoolHelper.h"
#include "content/UResourceManagerRig.h"

using namespace horde;
using namespace horde::content;
using horde::engine::GameObject;
using horde::engine::Handle;
using horde::engine::LogCapture;
using namespace horde::test;

namespace {

// The rig is a base class, so it is built before the module and destroyed after it.
class ResourceModuleTest : public testing::Test, protected UResourceManagerRig {
protected:
    ResourceModule module;
};

TEST_F(ResourceModuleTest, IsAnUpdatingModuleThatDoesNothingPerFrame) {
    EXPECT_TRUE(module.Updatable());
    EXPECT_FALSE(module.LateUpdatable());
    EXPECT_FALSE(module.FixedUpdatable());
    EXPECT_NO_THROW(module.Update(0.016f, 1.0f));
    // Constructing the module is enough to make it current; Initialize() has not been called here.
    EXPECT_EQ(ResourceModule::Current(), &module);
}

TEST_F(ResourceModuleTest, LoadersDeliverTheExpectedKindOrNullWithTheUserData) {
    std::vector<std::string> seen;
    // A string literal is stored in std::any as const char*, so the cast must name that type;
    // asking for std::string would throw.
    module.LoadPrefabAsset(kCube, [&](const std::shared_ptr<engine::TemplateAsset>& t, const std::any& ud) {
        seen.push_back(std::string(t ? "template " : "null ") + std::any_cast<const char*>(ud));
    }, "hero");
    // The text exists and loads, but it is not a template, so the callback runs with null.
    module.LoadPrefabAsset(kTextA, [&](const std::shared_ptr<engine::TemplateAsset>& t, const std::any&) {
        seen.push_back(t ? "template" : "null for a text");
    });
    module.LoadTextAsset(kTextA, [&](std::optional<std::string_view> text, const std::any&) {
        seen.push_back("text " + std::string(text.value_or("none")));
    });
    module.LoadTextAsset(kIcon, [&](std::optional<std::string_view> text, const std::any&) {
        seen.push_back(text ? "text" : "no text in a texture");
    });
    module.LoadTexture(kIcon, [&](const std::shared_ptr<engine::TextureAsset>& t, const std::any&) {
        // The -1 would show up in the list below if the texture came back null.
        seen.push_back("texture " + std::to_string(t ? t->width() : -1));
    });
    module.LoadAudioClip(kClip, [&](const std::shared_ptr<engine::AudioAsset>& a, const std::any&) {
        seen.push_back(a ? "audio" : "null");
    });
    module.LoadSdfFont(kFont, [&](const std::shared_ptr<engine::FontAsset>& f, const std::any&) {
        seen.push_back(f ? "font" : "null");
    });
    module.LoadPrefabAsset(kCube, nullptr);  // no callback: nothing to call
    Step();
    // One Step() answers all the requests, in the order they were made.
    EXPECT_EQ(seen, (std::vector<std::string>{"template hero", "null for a text", "text alpha", "no text in a texture",
                                              "texture 4", "audio", "font"}));
}

TEST_F(ResourceModuleTest, LoadErrorsAreLoggedWithTheirPrefixAndNotDelivered) {
    LogCapture log;
    bool called = false;
    // The generic lambda fits every loader's callback type, so a single flag covers all five
    // calls.
    auto any = [&](auto&&...) { called = true; };
    module.LoadPrefabAsset(kUnknown, any);
    module.LoadVideoAsset(kMissing, any);
    module.LoadTextAsset(kUnknown, any);
    module.LoadSdfFont(kUnknown, any);
    module.LoadSdfSprite(kUnknown, any);
    Step();
    EXPECT_FALSE(called);
    // The rest of each message is left open, so only its beginning is compared.
    auto startsWith = [&](const std::string& prefix) {
        for (const auto& t : log.Texts())
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    };
    // This is the prefix LoadPrefabAsset logs; no sprite is requested in this test.
    EXPECT_TRUE(startsWith("LoadSprite Error: "));
    EXPECT_TRUE(startsWith("LoadVideoAsset Error: "));
    EXPECT_TRUE(startsWith("LoadTextAsset Error: "));
    EXPECT_TRUE(startsWith("Load FontAsset Error: "));
    EXPECT_TRUE(startsWith("Load FontSpriteAsset Error: "));
}

TEST_F(ResourceModuleTest, SpritesOfOneAtlasShareItsLoad) {
    std::vector<std::string> names;
    auto collect = [&](const std::shared_ptr<engine::SpriteAsset>& s, const std::any&) {
        names.push_back(s ? s->name() : "null");
    };
    module.LoadSprite(kAtlasUi, "star", collect);
    module.LoadSprite(kAtlasUi, "moon", collect);
    module.LoadSprite(kAtlasUi, "sun", collect);
    // Three sprites are wanted, but their atlas is loaded once.
    EXPECT_EQ(assets->PendingCount(), 1u);
    Step();
    // The atlas has no "sun", which gives null in its turn and does not disturb the other two.
    EXPECT_EQ(names, (std::vector<std::string>{"star", "moon", "null"}));
    EXPECT_EQ(module.LoadSpriteSync(kAtlasUi, "moon")->name(), "moon");
}

TEST_F(ResourceModuleTest, SynchronousTwinsWaitAndAnswerByKind) {
    EXPECT_TRUE(module.LoadPrefabAssetSync(kCube));
    // As with the callbacks, an asset of another kind gives an empty result.
    EXPECT_FALSE(module.LoadPrefabAssetSync(kTextA));
    EXPECT_EQ(module.LoadTextSync(kTextB)->text(), "beta");
    // The memory type argument selects the overload that waits and returns the texture.
    EXPECT_EQ(module.LoadTexture(kIcon, NSPMemoryType::Always)->height(), 4);
    EXPECT_TRUE(module.LoadSpriteWithPathSync(kSprite));
    EXPECT_TRUE(module.LoadSpriteAtlasSync(kAtlasUi));
    EXPECT_TRUE(module.LoadAudioClipSync(kClip));
    EXPECT_TRUE(module.LoadVideoAssetSync(kVideo));
    EXPECT_TRUE(module.LoadSdfFontSync(kFont));
    EXPECT_TRUE(module.LoadSdfSpriteSync(kFontSprite));
    EXPECT_FALSE(module.LoadTextSync(kMissing));
}

TEST_F(ResourceModuleTest, AListDeliversItsAssetsInListOrder) {
    AssetList list({kIcon, kTextA});
    std::vector<std::string> names;
    module.LoadAssetList(list, [&](const std::vector<std::shared_ptr<engine::Asset>>& all, const std::any&) {
        for (const auto& a : all) names.push_back(a->name());
    });
    Step();
    // The order is that of the list, not alphabetical.
    EXPECT_EQ(names, (std::vector<std::string>{"Icon", "A"}));
}

TEST_F(ResourceModuleTest, AnswersTheEnginesAtlasRequestsWhileInitialised) {
    EXPECT_EQ(ResourceModule::AtlasAddress("ui"), kAtlasUi);
    // This subscribes the module to the atlas notices, so the request below finds one listener.
    module.Initialize();
    std::vector<std::string> answered;
    auto action = [&](const std::shared_ptr<engine::SpriteAtlasAsset>& atlas) {
        answered.push_back(atlas ? atlas->address() : "null");
    };
    EXPECT_EQ(SpriteAtlasNotices::RequestAtlas("ui", action), 1u);
    SpriteAtlasNotices::RequestAtlas("nope", action);
    SpriteAtlasNotices::RegisterAtlas(nullptr);  // heard and ignored
    Step(2);
    // An answer with a null atlas would have added "null" to this list.
    EXPECT_EQ(answered, (std::vector<std::string>{kAtlasUi}));  // a missing atlas stays unanswered

    // Quitting must drop both subscriptions, or later notices would still be sent to this module.
    module.OnApplicationQuit();
    EXPECT_EQ(SpriteAtlasNotices::RequestedSubscriberCount(), 0u);
    EXPECT_EQ(SpriteAtlasNotices::RegisteredSubscriberCount(), 0u);
}

TEST_F(ResourceModuleTest, PooledObjectsGoThroughThePathPool) {
    // Unlike the PoolHelper tests, this fixture does not set up the parking roots, so the test
    // does it before using the pool.
    PoolHelper::InitPoolHelper();
    GameObject* root = world.CreateGameObject("Root");
    GameObject* got = nullptr;
    module.LoadPrefab(kCube, [&](GameObject* go, const std::any& ud) {
        got = go;
        EXPECT_EQ(std::any_cast<int>(ud), 7);
    }, root->transform(), 7);
    Step();
    ASSERT_TRUE(got);
    // PoolHelper's own asynchronous load can name an object by its address, but the module's keeps
    // the clone name.
    EXPECT_EQ(got->GetName(), "Cube(Clone)");  // not named by its path
    EXPECT_EQ(got->transform()->parent(), root->transform());

    module.RecyclePrefab(got);
    EXPECT_TRUE(Pool::IsParked(got));
    // The recycled object itself comes back, not a new copy.
    EXPECT_EQ(module.LoadPrefabSync(kCube, root->transform()), got);
    module.RecyclePrefabWithTime(got, 3.0f);
    EXPECT_TRUE(Pool::IsParked(got));

    GameObject* stranger = world.CreateGameObject("Stranger");
    // An object made outside the pool needs the path as the last argument, because none is
    // recorded for it.
    module.RecyclePrefab(stranger, false, "Assets/Strangers");
    EXPECT_TRUE(Pool::IsParked(stranger));

    Handle<GameObject> h = got;
    // The object is parked at this point; unloading its address destroys it and releases the
    // template too.
    module.UnloadPrefab(kCube);
    Step();
    EXPECT_FALSE(h);
    EXPECT_FALSE(UResourceManager::IsLoaded(kCube));

    module.LoadTextSync(kTextA);
    // Plain assets are released by key at once, without a Step().
    module.UnloadAssetWithKey(kTextA);
    EXPECT_FALSE(UResourceManager::IsLoaded(kTextA));
}

TEST_F(ResourceModuleTest, ForceGCRunsTheEnginesCollectors) {
    int runs = 0;
    int token = world.AddGarbageCollector([&] { ++runs; });
    module.ForceGC();
    EXPECT_EQ(runs, 1);
    // The collector refers to the local variable runs, so it must be removed before the test
    // returns.
    world.RemoveGarbageCollector(token);
}

}  // namespace
