/*
 * Runs the battle display: finds the two cameras, owns the contexts and forwards each call from
 * battle code to them. Init builds the atlas context first and hands its raw pointer to the bar
 * and floating-word contexts, so the atlas must outlive both. Update gathers cameras and clock
 * into one HudFrame, which UpdateFrame passes to the bars and then to the floating words. Before a
 * successful Init, and after Release, the entry points change nothing. The camera caches are
 * static, shared by all instances.
 */
#include "hud/HUDBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "foundation/Log.h"
#include "hud/UIBattleRenderPassFeature.h"

namespace horde::hud {

namespace {

engine::Handle<engine::Camera>& CachedMain() {
    static engine::Handle<engine::Camera> camera;
    return camera;
}
engine::Handle<engine::Camera>& CachedUI() {
    static engine::Handle<engine::Camera> camera;
    return camera;
}

// Returns the cached camera while its handle still resolves, and otherwise searches the current
// world by object name. A missing world, object or camera component ends in the same logged null,
// with the cache emptied so that the next call searches again.
engine::Camera* LookUp(engine::Handle<engine::Camera>& cache, std::string_view name, std::string_view error) {
    if (engine::Camera* cached = cache.Get()) return cached;
    engine::World* world = engine::World::Current();
    engine::GameObject* go = world ? world->Find(name) : nullptr;
    engine::Camera* camera = go ? go->GetComponent<engine::Camera>() : nullptr;
    if (camera == nullptr) {
        GameFramework::Log::Error(error);
        cache.Reset();
        return nullptr;
    }
    cache = camera;
    return camera;
}

}  // namespace

// The contexts stay null and m_IsInit stays false, so two displays never share a context and the
// copy needs its own Init.
HUDBehaviour::HUDBehaviour(const HUDBehaviour& other)
    : engine::Cloneable<HUDBehaviour>(other), isDebug(other.isDebug), target(other.target) {}

// Release sets the order of teardown. Left to the members, m_atlasContext, declared last, would be
// destroyed first, while the other two contexts were still alive.
HUDBehaviour::~HUDBehaviour() { Release(); }

engine::Camera* HUDBehaviour::GetHUDMainCamera() { return LookUp(CachedMain(), "BattleCamera", "not find main_cam in scene"); }
engine::Camera* HUDBehaviour::GetHUDUICamera() { return LookUp(CachedUI(), "UICamera", "not find cameraUI in scene"); }

void HUDBehaviour::ClearCameraCaches() {
    CachedMain().Reset();
    CachedUI().Reset();
}

bool HUDBehaviour::Init() {
    // The old display goes before the new settings are checked, so a failed second Init leaves no
    // display running.
    if (m_IsInit) Release();
    engine::GameObject* go = gameObject();
    AtlasManager* atlasManager = go ? go->GetComponent<AtlasManager>() : nullptr;
    HUDAnimation* animation = go ? go->GetComponent<HUDAnimation>() : nullptr;
    if (atlasManager == nullptr || animation == nullptr) {
        GameFramework::Log::Error("HUDBehaviour.Init: the HUD object lacks its AtlasManager or HUDAnimation");
        return false;
    }
    // Everything is built in locals and moved into the members only once nothing more can be
    // refused, so a failure never leaves a half-built display. Moving a unique_ptr keeps the
    // object's address, so the pointers given to hp and jp stay good.
    auto atlas = std::make_unique<AtlasContext>();
    if (!atlas->Init(atlasManager, animation)) {
        GameFramework::Log::Error("HUDBehaviour.Init: the HUD settings repeat a floating-word kind or an animation name");
        atlas->Release();
        return false;
    }
    auto hp = std::make_unique<HpContext>();
    auto jp = std::make_unique<JumpWorldContext>();
    hp->Init(atlas.get());
    jp->Init(atlas.get());
    m_atlasContext = std::move(atlas);
    m_hpContext = std::move(hp);
    m_jpContext = std::move(jp);
    m_IsInit = true;
    return true;
}

// Can be called repeatedly or before Init, since each context is tested first. The contexts that
// were given the atlas pointer go before the atlas itself.
void HUDBehaviour::Release() {
    if (m_hpContext) m_hpContext->Release();
    m_hpContext.reset();
    if (m_jpContext) m_jpContext->Release();
    m_jpContext.reset();
    if (m_atlasContext) m_atlasContext->Release();
    m_atlasContext.reset();
    ClearCameraCaches();
    UIBattleHudPass::ClearMesh();
    m_IsInit = false;
}

bool HUDBehaviour::Running(const char* operation) const {
    if (m_IsInit) return true;
    GameFramework::Log::Warning(fmt::format("HUDBehaviour.{0}: the display is not initialised", operation));
    return false;
}

// Uses the same clock as Update, so a floating word's start time and the later frame times can be
// compared.
float HUDBehaviour::Now() const {
    const engine::World* w = world() ? world() : engine::World::Current();
    return w ? w->time().time : 0.0f;
}

void HUDBehaviour::Update() {
    if (!m_IsInit) return;
    engine::Camera* battle = GetHUDMainCamera();
    if (battle == nullptr) return;
    // The UI camera is needed only to place visible titles; asking for it otherwise would log its
    // absence every frame in a scene that shows nothing.
    engine::Camera* ui = m_hpContext->AnyShown() || m_jpContext->AnyShown() ? GetHUDUICamera() : CachedUI().Get();
    const engine::World* w = world() ? world() : engine::World::Current();
    // uiCamera can be null, either because nothing is shown and none is cached or because the
    // lookup failed. Without a world both time values are 0.
    HudFrame frame{.battleCamera = battle,
                   .uiCamera = ui,
                   .time = w ? w->time().time : 0.0f,
                   .deltaTime = w ? w->time().deltaTime : 0.0f,
                   .screenWidth = engine::Screen::width()};
    UpdateFrame(frame);
}

void HUDBehaviour::UpdateFrame(const HudFrame& frame) {
    if (!m_IsInit) return;
    m_hpContext->UpdateMesh(frame);
    m_jpContext->UpdateMesh(frame);
}

// The map belongs to the bar context, so the pointer must not be kept across Release or another
// Init.
const TitleMap<HUDTitle>* HUDBehaviour::GetHpTitles() const { return m_hpContext ? &m_hpContext->GetTitles() : nullptr; }

std::optional<int32_t> HUDBehaviour::CreateHpTitle(HUDHpType hpType, int32_t entityId, float offsetY,
                                                   engine::Transform* followed) {
    if (!Running("CreateHpTitle")) return std::nullopt;
    if (!m_hpContext->CreateHpTitle(hpType, entityId, offsetY, followed)) {
        GameFramework::Log::Error(fmt::format("HUDBehaviour.CreateHpTitle: id {0} already has a bar", entityId));
        return std::nullopt;
    }
    return entityId;
}

void HUDBehaviour::ShowHpTitle(int32_t titleId, bool show) {
    if (Running("ShowHpTitle")) m_hpContext->ShowHpTitle(titleId, show);
}

void HUDBehaviour::SetHpRate(int32_t titleId, float rate) {
    if (Running("SetHpRate")) m_hpContext->SetHpRate(titleId, rate);
}

void HUDBehaviour::ShowJumpWorld(JumpWorldType type, engine::Transform* followed, int32_t number, float offsetY) {
    if (Running("ShowJumpWorld")) m_jpContext->ShowJumpWorld(type, followed, number, offsetY, Now());
}

void HUDBehaviour::ShowJumpWorld(JumpWorldType type, engine::Transform* followed, std::string_view number, float offsetY) {
    if (Running("ShowJumpWorld")) m_jpContext->ShowJumpWorld(type, followed, number, offsetY, Now());
}

}  // namespace horde::hud
