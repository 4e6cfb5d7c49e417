/*
 * Keeps one process-wide store in a mutex-guarded slot and hands out shared ownership of it. A
 * folder store is opened completely before it goes into the slot, so a failed open leaves the slot
 * alone, and a first read of an empty slot fills it with a memory store.
 */
#include "engine/prefs/Prefs.h"

#include <mutex>
#include <utility>

#include "engine/core/Debug.h"

namespace horde::engine::Prefs {

namespace {
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<PrefsStore>& Slot() {
    static std::shared_ptr<PrefsStore> store;
    return store;
}
}  // namespace

std::shared_ptr<PrefsStore> Current() {
    std::lock_guard lock(Mutex());
    auto& slot = Slot();
    if (!slot) {
        Debug::LogWarning("[Prefs] No preference store was opened: values are kept in memory only.");
        slot = PrefsStore::OpenInMemory();
    }
    return slot;
}

bool OpenInFolder(const std::filesystem::path& dataFolder) {
    PrefsOpenResult opened = PrefsStore::OpenFolder(dataFolder);
    if (!opened) {
        Debug::LogError("[Prefs] " + opened.error);
        return false;
    }
    Install(std::move(opened.store));
    return true;
}

void Install(std::unique_ptr<PrefsStore> store) {
    std::shared_ptr<PrefsStore> next = store ? std::shared_ptr<PrefsStore>(std::move(store)) : PrefsStore::OpenInMemory();
    // Declared outside the locked block so that a replaced store with no other owner is closed
    // after the mutex is released.
    std::shared_ptr<PrefsStore> previous;
    {
        std::lock_guard lock(Mutex());
        previous = std::exchange(Slot(), std::move(next));
    }
}

}  // namespace horde::engine::Prefs
