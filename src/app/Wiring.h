#pragma once
// Installs what each layer offers the ones below it (the launch hooks) and registers the service
// modules in their fixed order. Undone when it goes out of scope.
#include "app/Options.h"
#include "engine/core/World.h"

namespace horde::app {

class Wiring {
public:
    Wiring(engine::World& world, const Options& options);
    ~Wiring();
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

}  // namespace horde::app
