/*
 * Keeps one last-in, first-out stack of handles per address, and one map with the packed ids of
 * parked objects across all stacks. Recycle adds to both, while GetItem and ClearByPath take from
 * both, so a single lookup tells whether an object waits under any address. Handles whose object
 * was destroyed while parked stay on their stack until GetItem or ClearByPath reaches them.
 */
#include "content/Pool.h"

#include "foundation/Log.h"
#include "foundation/containers/StringMap.h"

namespace horde::content {

using engine::GameObject;
using GameFramework::Log;

namespace {

struct PoolState {
    StringMap<Pool::Stack> poolDict;
    RecyclingMap<uint64_t, bool> parked;  // every object on any stack, by packed id
};

PoolState& Pools() {
    static PoolState state;
    return state;
}

// A handle may still resolve to an object whose destruction has begun or is queued, and a
// requester must not receive one that is about to go.
bool Usable(const GameObject* go) { return go && !go->IsDestroying() && !go->IsDestroyQueued(); }

}  // namespace

GameObject* Pool::GetItem(std::string_view address) {
    PoolState& s = Pools();
    auto it = s.poolDict.find(address);
    if (it == s.poolDict.end()) it = s.poolDict.emplace(std::string(address), Stack{}).first;
    Stack& stack = it->second;
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        // Erased by the handle's id before the object is looked up, so a destroyed object's entry
        // leaves the map too.
        s.parked.Erase(item.Id().Packed());
        if (GameObject* go = item.Get(); Usable(go)) return go;  // destroyed meanwhile: skip it
    }
    return nullptr;
}

void Pool::GetItemAsync(std::string_view address, const std::function<void()>& create,
                        const std::function<void(GameObject*)>& deliver) {
    if (GameObject* go = GetItem(address)) {
        if (deliver) deliver(go);
    } else if (create) {
        create();
    }
}

GameObject* Pool::GetItemSync(std::string_view address, const std::function<GameObject*()>& create) {
    if (GameObject* go = GetItem(address)) return go;
    return create ? create() : nullptr;
}

bool Pool::Recycle(std::string_view address, GameObject* item) {
    if (!item) return false;
    PoolState& s = Pools();
    const uint64_t id = item->Id().Packed();
    // The check spans all addresses: an object parked under "a" is refused under "b" as well.
    if (s.parked.Contains(id)) {
        Log::Warning("Recycle ignored ! {0} is already in the pool", item->GetName());
        return false;
    }
    auto it = s.poolDict.find(address);
    if (it == s.poolDict.end()) it = s.poolDict.emplace(std::string(address), Stack{}).first;
    it->second.emplace_back(item);
    s.parked.Insert(id, true);
    return true;
}

const Pool::Stack* Pool::GetPoolByName(std::string_view address) {
    PoolState& s = Pools();
    auto it = s.poolDict.find(address);
    return it == s.poolDict.end() ? nullptr : &it->second;
}

bool Pool::IsParked(const GameObject* item) { return item && Pools().parked.Contains(item->Id().Packed()); }

void Pool::ClearByPath(std::string_view address, const std::function<void(GameObject*)>& clearFunc) {
    PoolState& s = Pools();
    auto it = s.poolDict.find(address);
    if (it == s.poolDict.end()) return;
    // The stack is moved out and its address dropped before clearFunc runs, so a callback that
    // recycles objects cannot change the vector being walked.
    Stack stack = std::move(it->second);
    s.poolDict.erase(it);
    for (const Item& item : stack) {
        s.parked.Erase(item.Id().Packed());
        if (GameObject* go = item.Get(); Usable(go) && clearFunc) clearFunc(go);
    }
}

void Pool::ClearByPath(std::string_view address, std::vector<GameObject*>& clearList) {
    ClearByPath(address, [&clearList](GameObject* go) { clearList.push_back(go); });
}

size_t Pool::ParkedCount() { return Pools().parked.size(); }

void Pool::ResetForTests() { Pools() = PoolState{}; }

}  // namespace horde::content
