#pragma once
// The composition root: owns the services that live for the run (asset system, phone side,
// preference store), installs what each layer offers the ones below it (launch hooks, script
// bindings) and registers the service modules in their fixed order. Undone when it goes.
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/core/World.h"

namespace horde::engine {
class AssetSystem;
}
namespace horde::device {
class Phone;
class PayServer;
}

namespace horde::app {

class Wiring {
public:
    Wiring(engine::World& world, const Options& options);
    ~Wiring();
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The first scene's service objects: the launcher, the loading screen, the SDK host, sign-in.
    void BuildFirstScene();
    // Before each frame: lets the phone side send every answer already due, so what reaches the
    // main thread in a frame depends on the frame, not on thread timing (answers told to come
    // after a delay still follow the wall clock).
    void SettleDevice();

private:
    engine::World& world_;
    Options options_;
    std::string error_;
    std::unique_ptr<engine::AssetSystem> assets_;
    std::shared_ptr<device::Phone> phone_;
    std::shared_ptr<device::PayServer> payServer_;  // the desktop stand-in for the game server's purchase checks
};

}  // namespace horde::app
