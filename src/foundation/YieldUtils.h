#pragma once
// Delayed callbacks and waiting routines. Routines without a caller-supplied host run on the
// hidden RoutineHost ("YieldUtil", kept across scene loads). Wait objects are cached per duration
// with a tolerant key (FloatComparer), so WaitSeconds(0.5f) twice is the same object.
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "foundation/StringUtls.h"

namespace horde {

class RoutineHost final : public engine::Component {
public:
    // The host of the current world, created on first use.
    static RoutineHost* Instance();

    engine::RoutineHandle DoDelayRealTimeAction(float seconds, std::function<void()> callback);
    static engine::RoutineHandle DoRealDelayByContext(engine::Component* host, float seconds, std::function<void()> callback);
    const char* TypeName() const override { return "RoutineHost"; }
};

class YieldUtils {
public:
    static const engine::WaitForEndOfFrame& WaitEndOfFrame();
    static const engine::WaitForFixedUpdate& WaitPhysicsStep();
    static const engine::WaitForSeconds& WaitSeconds(float seconds);
    static const engine::WaitForSecondsRealtime& WaitSecondsRealtime(float seconds);

    static engine::RoutineHandle DelayAction(engine::Component* host, std::function<void()> action, float delay);
    static void StopDelayAction(engine::Component* host, engine::RoutineHandle routine);
    static engine::RoutineHandle DoEndOfFrame(engine::Component* host, std::function<void()> action);
    static engine::RoutineHandle DelayActionWithOutContext(std::function<void()> action, float delay);
    static void StopDelayActionWithOutContext(engine::RoutineHandle routine);
    static engine::RoutineHandle StartRoutine(engine::Routine routine);
    static void StopRoutine(engine::RoutineHandle handle);
};

}  // namespace horde
