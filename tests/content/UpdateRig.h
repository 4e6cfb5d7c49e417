#pragma once
// One start of the program for content-update tests: a world with the launcher, the asset system
// over a shipped folder, the update module, and a script preloader that behaves like the script
// environment (preloads every "kz-lua" text, reloads them when the content changes).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/ContentUpdateCrypto.h"
#include "content/ContentUpdateSigning.h"
#include "content/HotUpdateModule.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/TempContent.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "shell/GameLauncher.h"

namespace horde::test {

namespace fs = std::filesystem;

// From the source folder the test runner names: __FILE__ may be relative to the build folder
// (compiler caches rewrite it), and the tests run from the source folder.
inline fs::path SourceDir() {
    if (const char* dir = std::getenv("HORDE_SOURCE_DIR")) return dir;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}
inline const fs::path kFixture = SourceDir() / "tests" / "content" / "fixture";
inline const char* kMainAddress = "Assets/GameAsset/Lua/Main.lua.txt";

inline const content::ContentKeyPair& TestKeys() {
    static const content::ContentKeyPair keys = content::GenerateEd25519KeyPair().value();
    return keys;
}
inline const content::ContentKeyPair& OtherKeys() {
    static const content::ContentKeyPair keys = content::GenerateEd25519KeyPair().value();
    return keys;
}

inline void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Every file below `root` with its bytes: for "nothing was touched" checks.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    return out;
}

class Boot {
public:
    Boot(content::ContentUpdateSettings settings, const fs::path& shipped) {
        launcher = world.CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
        assets = std::make_unique<engine::AssetSystem>(engine::AssetSystemDef{.contentFolder = shipped});
        hot.Configure(std::move(settings));
        hot.SetStartScripts([this] {
            events.push_back("start");
            startedWith = scripts;
        });
        assets->SubscribeContentChanged([this] {
            events.push_back("changed");
            scripts.clear();
            Preload().WaitForCompletion();
        });
    }

    // Runs start-up until the scripts start; false on a time-out.
    bool Run() {
        hot.Initialize();  // the update module comes before the script environment
        Preload();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!hot.Completed() && std::chrono::steady_clock::now() < until) {
            world.Step(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        world.Step(0.016f);
        return hot.Completed();
    }

    std::string Text(const std::string& address) {
        engine::AsyncOperationHandle h = assets->LoadAssetAsync(address);
        h.WaitForCompletion();
        std::string text = h.Status() == engine::AsyncOperationStatus::Succeeded
                               ? std::string(h.Result()->text())
                               : "<" + h.Error() + ">";
        h.Release();
        return text;
    }

    engine::World world;
    engine::LogCapture log;
    GameLauncher* launcher = nullptr;
    std::unique_ptr<engine::AssetSystem> assets;
    content::HotUpdateModule hot;
    std::map<std::string, std::string> scripts;      // preloaded texts by asset name
    std::map<std::string, std::string> startedWith;  // what the scripts would have seen at start
    std::vector<std::string> events;

private:
    engine::AsyncOperationHandle Preload() {
        engine::AsyncOperationHandle h = assets->LoadAssetsByLabelAsync(
            "kz-lua", nullptr, engine::AssetKind::Text);
        h.OnCompleted([this](const engine::AsyncOperationHandle& op) {
            for (const auto& a : op.Results()) scripts[a->name()] = std::string(a->text());
            op.Release();
        });
        return h;
    }
};

}  // namespace horde::test
