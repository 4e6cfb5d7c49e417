#pragma once
// The battle's dense unit storage: UnitInstance records in fixed-size chunks (addresses never
// move, so growing the store mid-pass cannot invalidate a record a pass is reading), named by
// UnitHandle {slot, generation}. Retire makes every handle of the slot stale at once while the
// record stays readable until the safe point frees it; a pooled wrapper keeps its slot and Revive
// gives it a new generation for its next life.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/units/UnitInstance.h"
#include "battle/units/UnitTypes.h"

namespace horde::battle {

class UnitStore {
public:
    static constexpr size_t kChunk = 256;

    // A slot from the free list or a new one, live under a new generation.
    UnitHandle Acquire();
    // The same slot under a new generation (the slot must be retired, not freed).
    UnitHandle Revive(uint32_t index);
    // Every handle of the slot reads null from now on; the record stays until Free.
    void Retire(uint32_t index);
    // The slot joins the free list (retiring it first when needed).
    void Free(uint32_t index);
    void Clear();  // frees every slot; records keep their storage

    UnitInstance* Get(UnitHandle h) {
        return IsLive(h) ? &At(h.index) : nullptr;
    }
    const UnitInstance* Get(UnitHandle h) const { return IsLive(h) ? &At(h.index) : nullptr; }
    bool IsLive(UnitHandle h) const {
        return h.generation != 0 && h.index < slots_.size() && slots_[h.index].live &&
               slots_[h.index].generation == h.generation;
    }
    UnitInstance& At(uint32_t index) { return (*chunks_[index / kChunk])[index % kChunk]; }
    const UnitInstance& At(uint32_t index) const { return (*chunks_[index / kChunk])[index % kChunk]; }

    size_t SlotCount() const { return slots_.size(); }
    size_t LiveCount() const { return live_; }
    void Reserve(size_t slots);

private:
    struct Slot {
        uint32_t generation = 0;
        bool live = false;
        bool free = false;
    };
    using Chunk = std::array<UnitInstance, kChunk>;

    uint32_t NextGeneration(uint32_t index);

    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeList_;
    size_t live_ = 0;
};

}  // namespace horde::battle
