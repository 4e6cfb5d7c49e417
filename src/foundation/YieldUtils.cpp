/*
 * Runs callbacks after a wait, as routines on a caller's component or on a shared host object. The
 * delay calls that take a callback all pass through StartWait, which checks the host and starts
 * WaitThen; that routine awaits a cached wait object and then runs the callback. The variants
 * without context get their component from RoutineHost::Instance, which keeps one host per world.
 * The caches and the host handle are unsynchronised statics, so calls must stay on the main
 * thread.
 */
#include "foundation/YieldUtils.h"

#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde {

using GameFramework::Log;

namespace {

// Entries are never removed, and each object sits behind its own pointer, so a returned reference
// stays valid when the map grows.
template <typename W>
struct WaitCache {
    std::unordered_map<float, std::unique_ptr<W>, FloatHash, FloatComparer> map{256};

    const W& Get(float seconds, const char* tooLong) {
        auto it = map.find(seconds);
        // A hit may return an object made for a slightly different duration, as keys within the
        // comparer's tolerance count as equal.
        if (it != map.end()) return *it->second;
        // Long waits are logged, not refused, and only when the object is first created, since
        // later requests return above.
        if (seconds > 5) Log::Info(fmt::runtime(tooLong), seconds);
        return *map.emplace(seconds, std::make_unique<W>(seconds)).first->second;
    }
};

std::string HostName(const engine::Component* host) {
    return host && engine::IsAlive(host->Id()) && host->gameObject() ? host->gameObject()->GetName() : "null";
}

// Both parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the routine is suspended.
engine::Routine WaitThen(engine::WaitRequest wait, std::function<void()> action) {
    switch (wait.kind) {
        case engine::WaitKind::Seconds: co_await YieldUtils::WaitSeconds(wait.seconds); break;
        case engine::WaitKind::Realtime: co_await YieldUtils::WaitSecondsRealtime(wait.seconds); break;
        case engine::WaitKind::EndOfFrame: co_await YieldUtils::WaitEndOfFrame(); break;
        // Any kind not listed above waits for a single frame.
        default: co_await engine::NextFrame{}; break;
    }
    if (action) action();
}

engine::RoutineHandle StartWait(engine::Component* host, engine::WaitRequest wait, std::function<void()> action) {
    // With no live host nothing is started: the caller gets an empty handle and the action is
    // never run.
    if (!host || !engine::IsAlive(host->Id())) return {};
    return host->StartCoroutine(WaitThen(wait, std::move(action)));
}

}  // namespace

RoutineHost* RoutineHost::Instance() {
    static engine::Handle<RoutineHost> host;
    static uint64_t worldSerial = 0;
    engine::World* world = engine::World::Current();
    if (!world) return nullptr;
    // A handle left from an earlier world is dropped when the serial changes, so a new world gets
    // its own host.
    if (worldSerial != world->serial()) {
        worldSerial = world->serial();
        host.Reset();
    }
    // If the host no longer exists, Get yields null and a new one is created below.
    if (RoutineHost* h = host.Get()) return h;
    engine::GameObject* go = world->CreateGameObject("YieldUtil");
    // Without this, a scene load would take the host away together with the routines running on
    // it.
    world->DontDestroyOnLoad(go);
    RoutineHost* h = go->AddComponent<RoutineHost>();
    host = h;
    return h;
}

engine::RoutineHandle RoutineHost::DoDelayRealTimeAction(float seconds, std::function<void()> callback) {
    return StartWait(this, {engine::WaitKind::Realtime, seconds}, std::move(callback));
}

engine::RoutineHandle RoutineHost::DoRealDelayByContext(engine::Component* host, float seconds,
                                                        std::function<void()> callback) {
    return StartWait(host, {engine::WaitKind::Realtime, seconds}, std::move(callback));
}

const engine::WaitForEndOfFrame& YieldUtils::WaitEndOfFrame() {
    // One shared object serves every caller, so awaiting the end of a frame creates nothing new.
    static const engine::WaitForEndOfFrame w{};
    return w;
}

const engine::WaitForFixedUpdate& YieldUtils::WaitPhysicsStep() {
    static const engine::WaitForFixedUpdate w{};
    return w;
}

// Main thread only, like every routine.
const engine::WaitForSeconds& YieldUtils::WaitSeconds(float seconds) {
    static WaitCache<engine::WaitForSeconds> cache;
    return cache.Get(seconds, "wait for too long ??? time : {0}");
}

const engine::WaitForSecondsRealtime& YieldUtils::WaitSecondsRealtime(float seconds) {
    static WaitCache<engine::WaitForSecondsRealtime> cache;
    return cache.Get(seconds, "wait for real time too long ??? time : {0}");
}

engine::RoutineHandle YieldUtils::DelayAction(engine::Component* host, std::function<void()> action, float delay) {
    // A missing action is reported here, where the host's name can still be logged; WaitThen would
    // merely wait and do nothing.
    if (!action) {
        Log::Error("YieldUtils -> DelayAction Para null ...... Context: " + HostName(host));
        return {};
    }
    return StartWait(host, {engine::WaitKind::Seconds, delay}, std::move(action));
}

void YieldUtils::StopDelayAction(engine::Component* host, engine::RoutineHandle routine) {
    if (!routine) {
        Log::Error("YieldUtils -> StopDelay: routine is null ...... Context: " + HostName(host));
        return;
    }
    // An empty routine is logged as an error above, but a missing or dead host is passed over
    // silently.
    if (host && engine::IsAlive(host->Id())) host->StopCoroutine(routine);
}

engine::RoutineHandle YieldUtils::DoEndOfFrame(engine::Component* host, std::function<void()> action) {
    if (!action) {
        Log::Error("YieldUtils -> DelayAction Para null ...... Context: " + HostName(host));
        return {};
    }
    return StartWait(host, {engine::WaitKind::EndOfFrame, 0}, std::move(action));
}

engine::RoutineHandle YieldUtils::DelayActionWithOutContext(std::function<void()> action, float delay) {
    // Without a current world the host is null, so StartWait returns an empty handle and the
    // action is dropped.
    return DelayAction(RoutineHost::Instance(), std::move(action), delay);
}

void YieldUtils::StopDelayActionWithOutContext(engine::RoutineHandle routine) {
    StopDelayAction(RoutineHost::Instance(), routine);
}

engine::RoutineHandle YieldUtils::StartRoutine(engine::Routine routine) {
    RoutineHost* host = RoutineHost::Instance();
    // Without a world the routine is not started, and the empty handle is the only sign of it.
    return host ? host->StartCoroutine(std::move(routine)) : engine::RoutineHandle{};
}

void YieldUtils::StopRoutine(engine::RoutineHandle handle) {
    // Unlike StopDelayAction, this logs nothing for an empty handle. Instance may create the host
    // even for a stop request.
    if (RoutineHost* host = RoutineHost::Instance()) host->StopCoroutine(handle);
}

}  // namespace horde
