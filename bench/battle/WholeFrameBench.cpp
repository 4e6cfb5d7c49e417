// The whole battle frame at the scale the game must hold: the demo content's real battle (its
// BattleManager, sub-managers, tables and scripts, stood up by the program's own wiring), in
// Doing, with 500 monsters chasing the hero, 1,000 hero bullets orbiting it and 300 items on the
// ground, every collision pass, the skills, the level and the head-up display; then the same
// battle grown to 4x (2,000 / 4,000 / 1,200), so the growth shows. After warm-up: ms per frame,
// heap allocations per frame, and where the frame goes (crowd, units, collisions, skills, level,
// HUD, the rest of the engine frame) as shares. The baseline is the 1x frame of the same run: the
// 4x frame is reported as a ratio to it (4.0 would be exactly linear).
//
// The battle is kept steady outside the timed frames: monsters get their hit points back, bullets
// that ended are cast again, and the hero cannot be hurt, so the counts hold and the battle stays
// in Doing (no deaths, no level-up pauses).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Wiring.h"
#include "battle/BattleManager.h"
#include "battle/LevelManager.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitInstance.h"
#include "battle/units/UnitManager.h"
#include "common/HeapCounter.h"
#include "common/HudAtlasBytes.h"
#include "engine/assets/SpriteComponentType.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "hud/CSerialzieStream.h"
#include "hud/HUDBehaviour.h"
#include "hud/HudComponentTypes.h"

namespace {

using namespace horde;
using namespace horde::battle;
using Clock = std::chrono::steady_clock;
using S = BattleStateMachine::StateType;

constexpr float kDt = 1.0f / 60;
// Warm-up outlasts a bullet's life (4 s), so the pools and per-slot tables have seen turnover.
constexpr int kWarmUp = 300, kFrames = 120;
constexpr int kMonsters = 500, kBullets = 1000, kItems = 300;
constexpr int32_t kMonsterTemplates[] = {1001001, 1001002, 1001003};
constexpr int32_t kBulletTemplate = 2001003;  // orbits the hero, passes through what it hits
constexpr int32_t kItemTemplate = 4001003;    // a coin
constexpr int32_t kSteadyHp = 1 << 28;

#ifndef HORDE_DEMO_DIR
#define HORDE_DEMO_DIR "demo"
#endif

hud::HUDBehaviour* MakeHud(engine::World& world) {
    auto* go = world.CreateGameObject("HUD");
    auto* atlas = go->AddComponent<hud::AtlasManager>();
    atlas->AtlasConfig = bench::HudAtlasBytes();
    auto texture = std::make_shared<hud::Texture>();
    texture->width = texture->height = 512;
    texture->pixels.assign(512 * 512, hud::Color32{255, 255, 255, 255});
    atlas->AtlasPng = texture;
    atlas->HudSprite = std::make_shared<hud::Shader>(hud::Shader{"HUD/Sprite", engine::ShaderVertexMode::ScreenOffset});
    atlas->BloodBk = {.SpriteName = "bk", .Width = 64, .Height = 8};
    atlas->BloodRed = {.SpriteName = "red", .Width = 62, .Height = 6};
    std::vector<hud::SpriteConfig> words;
    for (auto type : {hud::JumpWorldType::WHITE, hud::JumpWorldType::GREEN, hud::JumpWorldType::ORANGE, hud::JumpWorldType::RED}) {
        hud::SpriteConfig number;
        number.JPType = type;
        number.JPSpriteType = hud::JumpWorldSpriteType::Number;
        number.SpriteName = "n";
        words.push_back(number);
    }
    atlas->JumpWord = words;
    auto* animation = go->AddComponent<hud::HUDAnimation>();
    animation->AnimationTime = 0.6f;
    animation->DefaultAnimation.AlphaCurve = {{0, 1}, {1, 0}};
    animation->DefaultAnimation.ScaleCurve = {{0, 1}, {0.2f, 1.5f}, {1, 1}};
    animation->DefaultAnimation.MoveYCurve = {{0, 0}, {1, 40}};
    auto* display = go->AddComponent<hud::HUDBehaviour>();
    // The bench runs the display's frame itself, to time it apart from the rest.
    display->SetEnabled(false);
    return display;
}

// Where the time of a frame goes, by the battle's own step names, and the display.
struct Shares {
    std::map<std::string, double> ns;
    std::map<std::string, uint64_t> allocs;
    double total = 0;
};

// The phase a step name opens; steps the share table does not name fold into their neighbours.
const char* PhaseOf(const char* step) {
    static const std::map<std::string, const char*> phases = {
        {"crowd", "crowd"}, {"input", "units"}, {"save", "units"}, {"units", "units"}, {"collisions", "collisions"},
        {"skills", "skills"}, {"level", "level"}, {"time camera", "level"}, {"sounds", "rest"}};
    auto it = phases.find(step);
    return it == phases.end() ? nullptr : it->second;
}

class WholeBattle {
public:
    WholeBattle() {
        data_ = std::filesystem::temp_directory_path() / ("horde-wholeframe-" + std::to_string(getpid()));
        std::filesystem::remove_all(data_);
        options_.command = "run";
        options_.contentDir = HORDE_DEMO_DIR;
        options_.dataDir = data_.string();
        options_.dt = kDt;
        engine::Screen::Reset();
        hud::RegisterHudComponentTypes(options_.contentDir);
        engine::RegisterSpriteRendererComponentType(options_.contentDir);  // as the program does
        world_ = std::make_unique<engine::World>(engine::WorldDef{.seed = 1});
        wiring_ = std::make_unique<app::Wiring>(*world_, options_);
        if (!wiring_->ok()) {
            error_ = wiring_->error();
            return;
        }
        wiring_->BuildFirstScene();
        hud_ = MakeHud(*world_);
        world_->CreateGameObject("UICamera")->AddComponent<engine::Camera>();
        for (int f = 0; f < 3000; ++f) {
            Step();
            BattleManager* b = BattleManager::Instance();
            if (b && b->CurrentState() == S::Doing) break;
        }
        BattleManager* b = BattleManager::Instance();
        if (!b || b->CurrentState() != S::Doing || !b->UnitMgr() || !b->UnitMgr()->PlayerUnitInstance()) {
            error_ = "the demo battle did not reach Doing";
            return;
        }
        if (!hud_->IsInit()) hud_->Init();
        // The demo's scripted stick walks the hero for a while after the start; the crowd gathers
        // where it stands afterwards.
        for (int f = 0; f < 240; ++f) {
            Keep();
            Step();
        }
    }
    ~WholeBattle() {
        BattleManager::SetTraceHook(nullptr);
        wiring_.reset();
        world_.reset();
        std::filesystem::remove_all(data_);
    }
    const std::string& error() const { return error_; }

    // Adds units until the battle holds scale x (500 monsters, 1,000 bullets, 300 items).
    void Grow(int scale) {
        BattleManager& b = *BattleManager::Instance();
        UnitManager& units = *b.UnitMgr();
        const engine::Vector2 hero = units.GetPlayerPosition();
        int32_t skillGuid = -1;
        if (SkillManager* skills = b.SkillMgr(); skills && skills->GetInstanceByGuid(SkillManager::kFirstGuid + 1))
            skillGuid = SkillManager::kFirstGuid + 1;
        for (; monsters_ < kMonsters * scale; ++monsters_) {
            UnitInstanceParam p;
            p.templateId = kMonsterTemplates[monsters_ % 3];
            p.group = 2;
            p.monsterType = 1;
            const float a = static_cast<float>(monsters_) * 2.399963f, r = 0.5f + 0.5f * static_cast<float>(monsters_ % 12);
            p.appearPos = {hero.x + r * std::sin(a), hero.y + r * std::cos(a), 0};
            units.CreateInstance(p);
        }
        skillGuid_ = skillGuid;
        bulletTarget_ = kBullets * scale;
        RefillBullets(b);
        for (; items_ < kItems * scale; ++items_) {
            UnitInstanceParam p;
            p.templateId = kItemTemplate;
            p.group = 2;
            const float a = static_cast<float>(items_) * 2.399963f, r = 6 + static_cast<float>(items_ % 9);
            p.appearPos = {hero.x + r * std::sin(a), hero.y + r * std::cos(a), 0};
            units.CreateInstance(p);
        }
    }

    struct Figures {
        double msPerFrame = 0;
        double allocsPerFrame = 0;
        size_t enemies = 0, bullets = 0, items = 0;
        Shares shares;
        double pairsPerFrame = 0;  // pairs the collision passes tested
        double hitsPerFrame = 0;  // monsters that lost hit points in a frame
        bool hudShown = false;
        size_t words = 0, quads = 0;  // floating words alive, display quads (words and bars)
        size_t contacts = 0;          // contacts the collision table holds for the bullets
        bool stayedInDoing = true;
    };

    Figures Measure() {
        Figures out;
        for (int f = 0; f < kWarmUp; ++f) {
            Keep();
            Step();
        }
        // Per step of the battle's frame: the time from its trace to the next one.
        Clock::time_point mark{};
        uint64_t allocMark = 0;
        const char* phase = nullptr;
        Shares* shares = &out.shares;
        BattleManager::SetTraceHook([&](const char* step) {
            const char* next = PhaseOf(step);
            if (!next) return;
            const auto now = Clock::now();
            const uint64_t allocNow = bench::HeapAllocations();
            if (phase) {
                shares->ns[phase] += std::chrono::duration<double, std::nano>(now - mark).count();
                shares->allocs[phase] += allocNow - allocMark;
            }
            phase = next;
            mark = now;
            allocMark = allocNow;
        });
        uint64_t allocs = 0;
        double ns = 0;
        const uint64_t pairs0 = BattleManager::Instance()->UnitMgr()->Collisions().pairsTested;
        for (int f = 0; f < kFrames; ++f) {
            Keep();
            wiring_->SettleDevice();
            const uint64_t a0 = bench::HeapAllocations();
            const auto t0 = Clock::now();
            phase = "rest";
            mark = t0;
            allocMark = a0;
            world_->Step(kDt);
            const auto t1 = Clock::now();
            const uint64_t a1 = bench::HeapAllocations();
            shares->ns[phase] += std::chrono::duration<double, std::nano>(t1 - mark).count();
            shares->allocs[phase] += a1 - allocMark;
            hud_->Update();
            const auto t2 = Clock::now();
            shares->allocs["hud"] += bench::HeapAllocations() - a1;
            allocs += bench::HeapAllocations() - a0;
            shares->ns["hud"] += std::chrono::duration<double, std::nano>(t2 - t1).count();
            ns += std::chrono::duration<double, std::nano>(t2 - t0).count();
            BattleManager* b = BattleManager::Instance();
            if (!b || b->CurrentState() != S::Doing) {
                out.stayedInDoing = false;
                continue;
            }
            for (UnitHandle h : b->UnitMgr()->GetEnemyInstanceList())
                if (const UnitInstance* u = b->UnitMgr()->Get(h); u && u->curHp < kSteadyHp) out.hitsPerFrame += 1.0 / kFrames;
            out.hudShown = out.hudShown || hud_->HPContext()->AnyShown() || hud_->JPContext()->AnyShown();
        }
        BattleManager::SetTraceHook(nullptr);
        if (BattleManager* b = BattleManager::Instance(); b && b->UnitMgr())
            out.pairsPerFrame = static_cast<double>(b->UnitMgr()->Collisions().pairsTested - pairs0) / kFrames;
        out.shares.total = ns;
        out.msPerFrame = ns / kFrames / 1e6;
        out.allocsPerFrame = static_cast<double>(allocs) / kFrames;
        UnitManager& units = *BattleManager::Instance()->UnitMgr();
        out.words = hud_->JPContext()->titlesMade() - hud_->JPContext()->idleTitles();
        out.quads = static_cast<size_t>(hud_->JPContext()->mesh()->SpriteVertex.size() + hud_->HPContext()->mesh()->SpriteVertex.size());
        for (UnitHandle h : units.GetBulletInstanceList())
            if (const UnitInstance* u = units.Get(h)) out.contacts += units.Collisions().ContactCount(*u);
        out.enemies = units.GetEnemyInstanceList().size();
        out.bullets = units.GetBulletInstanceList().size();
        out.items = units.GetItemInstanceList().size();
        return out;
    }

private:
    void RefillBullets(BattleManager& b) {
        UnitManager& units = *b.UnitMgr();
        const engine::Vector2 hero = units.GetPlayerPosition();
        for (size_t n = units.GetBulletInstanceList().size(); n < static_cast<size_t>(bulletTarget_); ++n, ++bullets_) {
            UnitInstanceParam p;
            p.templateId = kBulletTemplate;
            p.group = 1;
            p.skillGuid = skillGuid_;
            p.skillUnitIndex = bullets_ % 8;
            p.appearPos = {hero.x, hero.y, 0};
            units.CreateInstance(p);
        }
    }
    void Step() {
        wiring_->SettleDevice();
        world_->Step(kDt);
        hud_->Update();
    }
    // Outside the timed frame: the counts hold and nothing ends the battle.
    void Keep() {
        BattleManager* b = BattleManager::Instance();
        if (!b || !b->UnitMgr()) return;
        UnitManager& units = *b->UnitMgr();
        if (UnitInstance* hero = units.PlayerUnitInstance()) {
            hero->isImmuneInjury = true;
            hero->curHp = kSteadyHp;
        }
        // The demo's unit prefabs carry no colliders yet: the bench gives its units the size a
        // sprite of theirs would have, so the passes find the contacts a real battle has.
        auto sized = [](UnitInstance& u, float radius) {
            if (u.circleColliderRadius <= 0 && u.boxColliderSize.x <= 0) u.circleColliderRadius = radius;
        };
        for (UnitHandle h : units.GetEnemyInstanceList())
            if (UnitInstance* u = units.Get(h)) {
                u->curHp = kSteadyHp;
                sized(*u, 0.3f);
            }
        for (UnitHandle h : units.GetBulletInstanceList())
            if (UnitInstance* u = units.Get(h)) sized(*u, 0.2f);
        // Bullets live their own life (4 s, or until they have passed through 999 monsters); the
        // ones that ended are cast again, as the hero's skills would.
        RefillBullets(*b);
        for (UnitHandle h : units.GetItemInstanceList())
            if (UnitInstance* u = units.Get(h)) sized(*u, 0.2f);
        if (UnitInstance* hero = units.PlayerUnitInstance()) sized(*hero, 0.4f);
    }

    app::Options options_;
    std::filesystem::path data_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<app::Wiring> wiring_;
    hud::HUDBehaviour* hud_ = nullptr;
    std::string error_;
    int monsters_ = 0, bullets_ = 0, items_ = 0;
    int bulletTarget_ = 0;
    int32_t skillGuid_ = -1;
};

// One battle for both scales: a process enters the demo battle once.
WholeBattle& Battle() {
    static WholeBattle battle;
    return battle;
}

double g1xMs = 0;

void Report(benchmark::State& state, int scale, const WholeBattle::Figures& f) {
    state.counters["ms_per_frame"] = f.msPerFrame;
    state.counters["allocs_per_frame"] = f.allocsPerFrame;
    state.counters["enemies"] = static_cast<double>(f.enemies);
    state.counters["bullets"] = static_cast<double>(f.bullets);
    state.counters["items"] = static_cast<double>(f.items);
    std::string line = "  shares:";
    for (const char* phase : {"crowd", "units", "collisions", "skills", "level", "hud", "rest"}) {
        auto it = f.shares.ns.find(phase);
        const double share = it == f.shares.ns.end() || f.shares.total <= 0 ? 0 : it->second / f.shares.total;
        state.counters[std::string("share_") + phase] = share;
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s %.1f%%", phase, share * 100);
        line += buf;
    }
    line += "\n  allocations per frame by step:";
    for (const auto& [phase, n] : f.shares.allocs) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s %.1f", phase.c_str(), static_cast<double>(n) / kFrames);
        line += buf;
    }
    state.counters["hits_per_frame"] = f.hitsPerFrame;
    state.counters["pairs_per_frame"] = f.pairsPerFrame;
    std::printf("whole frame %dx: %.3f ms/frame, %.1f allocations/frame, %zu monsters, %zu bullets, %zu items, %.0f pairs tested and %.0f monsters hit a frame%s%s\n%s\n",
                scale, f.msPerFrame, f.allocsPerFrame, f.enemies, f.bullets, f.items, f.pairsPerFrame, f.hitsPerFrame,
                f.hudShown ? "" : ", nothing on the display", f.stayedInDoing ? "" : " (left Doing while measured)", line.c_str());
    if (scale == 1) g1xMs = f.msPerFrame;
    if (scale == 4 && g1xMs > 0) {
        state.counters["over_1x"] = f.msPerFrame / g1xMs;
        std::printf("  4x over 1x: %.2f (4.00 is linear)\n", f.msPerFrame / g1xMs);
    }
    std::printf("  display: %zu floating words alive, %zu quads; collision table: %.1f contacts held per bullet\n", f.words, f.quads,
                f.bullets ? static_cast<double>(f.contacts) / static_cast<double>(f.bullets) : 0.0);
    state.counters["contacts_per_bullet"] = f.bullets ? static_cast<double>(f.contacts) / static_cast<double>(f.bullets) : 0.0;
    state.counters["hud_words"] = static_cast<double>(f.words);
    state.counters["hud_quads"] = static_cast<double>(f.quads);
    std::printf("  (the rest: the scripts' frame, timers, the engine's passes; items are the unit manager's as on main)\n");
}

void Run(benchmark::State& state, int scale) {
    engine::LogSink previous = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    WholeBattle& battle = Battle();
    if (!battle.error().empty()) {
        engine::Debug::SetSink(previous);
        state.SkipWithError(battle.error().c_str());
        return;
    }
    battle.Grow(scale);
    WholeBattle::Figures f;
    for (auto _ : state) f = battle.Measure();
    engine::Debug::SetSink(previous);
    Report(state, scale, f);
}

void BM_WholeFrame1x(benchmark::State& state) { Run(state, 1); }
void BM_WholeFrame4x(benchmark::State& state) { Run(state, 4); }
BENCHMARK(BM_WholeFrame1x)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeFrame4x)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
