/*
 * Assembles the running program: opens the stores in the data folder, sets up the simulated phone
 * with its store and pay server, then fills the process-wide hooks and script binding installers.
 * Most of what the constructor installs is callbacks that run later, when modules are registered,
 * a script environment is made or the launch calls a hook. A failed step records an error and ends
 * the constructor early, so the caller checks ok() before calling BuildFirstScene. SettleDevice
 * then belongs before each frame, and the destructor takes the shared state down again.
 */
#include "app/Wiring.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/units/AnimBindings.h"
#include "battle/BattleBindings.h"
#include "battle/BattleModule.h"
#include "battle/FeedbackBindings.h"
#include "battle/units/BattleUnitHost.h"
#include "engine/anim/AnimComponentTypes.h"
#include "content/ContentBindings.h"
#include "content/HotUpdateModule.h"
#include "content/ResourceModule.h"
#include "content/UResourceManager.h"
#include "device/PayServer.h"
#include "device/PurchaseSigning.h"
#include "device/Phone.h"
#include "device/PhoneScript.h"
#include "engine/assets/AssetSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "foundation/Log.h"
#include "net/SocketManager.h"
#include "net/lua/SocketBindings.h"
#include "platform/PlatformHooks.h"
#include "platform/PlatformSettings.h"
#include "platform/SdkHost.h"
#include "platform/sdk/SDKManager.h"
#include "platform/lua/PlatformBindings.h"
#include "platform/pay/lua/PayBindings.h"
#include "ui/UiBindings.h"
#include "platform/login/GoogleLoginManager.h"
#include "script/LuaManager.h"
#include "script/LuaModule.h"
#include "script/ShellBindings.h"
#include "shell/EventComponent.h"
#include "shell/GameLauncher.h"
#include "shell/GameModuleManager.h"
#include "shell/InitGameModule.h"
#include "shell/LaunchHooks.h"
#include "shell/LoadingComponent.h"
#include "shell/TimerManager.h"

namespace horde::app {

using GameFramework::Log;

namespace {
// Reads the whole file byte for byte. Returns false and leaves out untouched when the file cannot
// be opened.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}
// The desktop store's signing key (it stands for the store's, which no phone holds): made once per
// data folder and kept owner-only, so purchases it signed in an earlier run still verify.
device::PurchaseSigningKey DesktopStoreKey(const std::filesystem::path& file) {
    std::string seed;
    // The key is stored as hex text followed by a newline, so trailing white space is trimmed
    // before it is parsed. Text that gives no key falls through to making a new one, which
    // overwrites the file.
    if (ReadText(file.string(), seed)) {
        while (!seed.empty() && std::isspace(static_cast<unsigned char>(seed.back()))) seed.pop_back();
        if (auto key = device::PurchaseSigningKey::FromSeedHex(seed)) return *key;
        Log::Warning("the desktop store key in '" + file.string() + "' is damaged; making a new one");
    }
    device::PurchaseSigningKey key = device::PurchaseSigningKey::Generate();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        std::string text = key.SeedHex() + "\n";
        // A short write counts as a failure too. The new key is returned all the same, so this run
        // carries on with it, but a later run cannot pick it up from the file.
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!ok) Log::Warning("cannot keep the desktop store key in '" + file.string() + "'");
    }
    return key;
}

}  // namespace

// Each early return leaves the later steps undone, and the object still exists and will be
// destroyed normally. That is why phone_ may be null in SettleDevice and in the destructor: a
// preference store that does not open returns before the phone is made.
Wiring::Wiring(engine::World& world, const Options& options) : world_(world), options_(options) {
    if (!engine::Prefs::OpenInFolder(options.dataDir)) {
        error_ = "cannot open the preference store in '" + options.dataDir + "'";
        return;
    }
    assets_ = std::make_unique<engine::AssetSystem>(engine::AssetSystemDef{.contentFolder = options.contentDir});
    content::UResourceManager::SetDataFolder(options.dataDir);

    phone_ = std::make_shared<device::Phone>();
    device::Phone::Install(phone_);
    if (!options.phoneScript.empty()) {
        // An empty string means the script was applied; otherwise the text says what was wrong and
        // becomes the error.
        std::string problem = device::ApplyPhoneScript(*phone_, options.phoneScript);
        if (!problem.empty()) {
            error_ = "--phone: " + problem;
            return;
        }
    }
    platform::Settings().webClientId = "desktop-web-client";
    // The desktop store and the stand-in game server keep their records in the data folder, so a
    // purchase paid in one run and not yet verified is verified in the next.
    std::filesystem::path data(options.dataDir);
    phone_->activity.billing().SetSigningKey(DesktopStoreKey(data / "desktop-store.key"));
    phone_->activity.billing().KeepStateIn(data / "desktop-store.json");
    // The verify key is taken after SetSigningKey, so the server checks purchases against the key
    // kept in the data folder. Taken earlier, it would not belong to the key the store signs with.
    payServer_ = std::make_shared<device::PayServer>(phone_->activity.billing().VerifyKey());
    payServer_->KeepStateIn(data / "desktop-server.json");

    content::ContentUpdateSettings update;
    update.remote = options.remote;
    update.localContent = options.contentDir;
    update.dataFolder = options.dataDir;
    // The key is read only when a file was named; without one, publicKey keeps its default. A
    // named file that cannot be opened stops the setup rather than going on without the key.
    if (!options.remoteKeyFile.empty() && !ReadText(options.remoteKeyFile, update.publicKey)) {
        error_ = "cannot read the remote content key '" + options.remoteKeyFile + "'";
        return;
    }

    // Templates may carry skeletons and animators.
    engine::RegisterAnimComponentTypes();
    // The battle scene's template carries the battle manager.
    battle::RegisterBattleComponentTypes();

    // Every script environment gets the layers' classes under Core before any script runs.
    LuaModule::ClearBindingInstallers();
    // The installer holds its own share of the pay server, so the server lives at least until the
    // installers are cleared, and every environment it is run for talks to the same one.
    LuaModule::AddBindingInstaller([payServer = payServer_](lua::LuaEnv& env) {
        script::LuaManager::Register(env);
        RegisterShellBindings(env);
        net::RegisterSocketBindings(env);
        content::RegisterContentBindings(env);
        content::RegisterWebBindings(env);
        battle::RegisterBattleBindings(env);
        battle::RegisterAnimBindings(env);
        battle::RegisterFeedbackBindings(env);
        platform::RegisterPlatformBindings(env);
        platform::RegisterPayBindings(env);
        platform::RegisterDesktopPayServerBindings(env, payServer);
        ui::RegisterUiBindings(env);
    });

    // The settings are captured by value because update is a local of the constructor, and this
    // hook runs after the constructor has returned.
    Hooks().registerModules = [update](GameModuleManager& m) {
        m.Add(TimerManager::Instance());
        auto& hot = m.Add<content::HotUpdateModule>();
        hot.Configure(update);
        m.Add<LuaModule>();
        // LuaModule is looked up when the scripts are started, not here, because it is added only
        // after the hot update module. The callback keeps a reference to the manager, which
        // therefore has to outlive it.
        hot.SetStartScripts([&m] {
            if (auto* lua = m.Get<LuaModule>()) lua->LoadLuaScripts(nullptr);
        });
        m.Add<InitGameModule>();
        m.Add(net::SocketManager::Instance());
        m.Add<content::ResourceModule>();
    };
    // Passes state machine changes on to the script side as text, by calling the named Lua
    // function.
    Hooks().gameStateMachineChange = [](std::string_view text) {
        script::LuaManager::CallLuaFunc("CSCallLuaUtils", "gameStateMachineChange", text);
    };
    Hooks().initTableMgr = [] { battle::BattleModule::Instance().InitTableMgr(); };
    platform::InstallLaunchHooks();
    // The hero's vibration request goes to the phone through the native bridge.
    battle::BattleUnitHost::SetNativeSender([](std::string_view funcName, std::string_view data) {
        platform::sdk::SDKManager::Instance().SendDataToNative(funcName, data);
    });
    content::InstallContentLaunchHooks();  // the web limit, the pools' roots, the version code
}

// Does not look at ok() itself. The hooks and bindings have to be in place first, so it is called
// only after a constructor that succeeded.
void Wiring::BuildFirstScene() {
    world_.CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
    // The scene camera: a battle stacks its own camera on it.
    engine::GameObject* camera = world_.CreateGameObject("CameraMain");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    engine::GameObject* loading = world_.CreateGameObject("Loading");
    // The loading component is given its own object as the root it works on.
    loading->AddComponent<LoadingComponent>()->goRoot = loading;
    EventComponent::Instance();
    world_.CreateGameObject("SdkHost")->AddComponent<platform::SdkHost>();
    world_.CreateGameObject("GoogleLogin")->AddComponent<platform::GoogleLoginManager>();
}

// Waits at most 5 s. On a timeout it logs a warning and the frame goes ahead, so a stuck phone
// side slows the run but does not hang it.
void Wiring::SettleDevice() {
    if (phone_ && !phone_->WaitIdle(std::chrono::seconds(5))) Log::Warning("the phone side did not settle within 5 s");
}

// Battle and scripts are reset first, while the phone, hooks and bindings they may still use are
// in place. The phone is shut down before it is uninstalled. Clearing the installers drops their
// share of the pay server, and the members go after this body in reverse order of declaration: pay
// server, phone, asset system.
Wiring::~Wiring() {
    battle::BattleModule::Instance().Reset();
    script::LuaManager::Instance().Reset();
    if (phone_) phone_->Shutdown();
    device::Phone::Install(nullptr);
    // Assigning a fresh set drops the callbacks and what they captured, so a later Wiring in the
    // same process starts from default hooks.
    Hooks() = LaunchHooks{};
    LuaModule::ClearBindingInstallers();
}

}  // namespace horde::app
