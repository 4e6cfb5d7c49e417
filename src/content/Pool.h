#pragma once
// The path pool: parked scene objects by the address they were loaded from, handed out last in,
// first out. It only keeps objects; PoolHelper decides when they are parked and where.
//
// An object is parked at most once: recycling one that already waits in a pool is ignored with a
// warning, so one object never goes to two requesters. A parked object destroyed by other code is
// skipped when it comes up. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/PoolContainers.h"
#include "engine/core/GameObject.h"

namespace horde::content {

class Pool {
public:
    using Item = engine::Handle<engine::GameObject>;
    using Stack = std::vector<Item>;  // the top is the back

    // The top parked object of the address that is still alive, or null.
    static engine::GameObject* GetItem(std::string_view address);
    // deliver(item) with a parked object, else create().
    static void GetItemAsync(std::string_view address, const std::function<void()>& create,
                             const std::function<void(engine::GameObject*)>& deliver);
    // A parked object, else what create() makes.
    static engine::GameObject* GetItemSync(std::string_view address, const std::function<engine::GameObject*()>& create);

    // Parks the object on the address's stack. A null object is not kept; one already parked (on
    // any address) is ignored with a warning. False when it was not parked.
    static bool Recycle(std::string_view address, engine::GameObject* item);
    static bool RecycleDelay(std::string_view address, engine::GameObject* item) { return Recycle(address, item); }

    // The address's stack, or null when the address has none.
    static const Stack* GetPoolByName(std::string_view address);
    static bool IsParked(const engine::GameObject* item);

    // Forgets the address's stack; each parked object still alive goes to clearFunc (if given)
    // or into clearList. Nothing is destroyed here.
    static void ClearByPath(std::string_view address, const std::function<void(engine::GameObject*)>& clearFunc = nullptr);
    static void ClearByPath(std::string_view address, std::vector<engine::GameObject*>& clearList);

    static size_t ParkedCount();
    static void ResetForTests();
};

}  // namespace horde::content
