#include "app/Wiring.h"

#include "shell/GameModuleManager.h"
#include "shell/InitGameModule.h"
#include "shell/LaunchHooks.h"
#include "shell/TimerManager.h"

namespace horde::app {

Wiring::Wiring(engine::World& /*world*/, const Options& /*options*/) {
    Hooks().registerModules = [](GameModuleManager& m) {
        m.Add(TimerManager::Instance());
        m.Add<InitGameModule>();
    };
}

Wiring::~Wiring() { Hooks() = LaunchHooks{}; }

}  // namespace horde::app
