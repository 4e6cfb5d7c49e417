/*
 * Hands out and takes back unit slots: Acquire reuses the most recently freed slot or appends one,
 * and every start or end of a life goes through NextGeneration, so handles from earlier lives stop
 * matching. Retire and Free are separate steps so that a record can outlast its handles, and live_
 * changes only together with a slot's live flag.
 */
#include "engine/core/Assert.h"
#include "battle/units/UnitStore.h"


namespace horde::battle {

void UnitStore::Reserve(size_t slots) {
    slots_.reserve(slots);
    freeList_.reserve(slots);
    while (chunks_.size() * kChunk < slots) chunks_.push_back(std::make_unique<Chunk>());
}

uint32_t UnitStore::NextGeneration(uint32_t index) {
    uint32_t& g = slots_[index].generation;
    ++g;
    if (g == 0) g = 1;  // 0 is the null handle's
    return g;
}

UnitHandle UnitStore::Acquire() {
    uint32_t index;
    if (!freeList_.empty()) {
        index = freeList_.back();
        freeList_.pop_back();
        slots_[index].free = false;
    } else {
        index = static_cast<uint32_t>(slots_.size());
        // The record's chunk must exist before the slot is handed out: index 256 gives 256 / 256 =
        // 1, which needs a second chunk.
        if (index / kChunk >= chunks_.size()) chunks_.push_back(std::make_unique<Chunk>());
        slots_.push_back({});
    }
    slots_[index].live = true;
    ++live_;
    return {index, NextGeneration(index)};
}

UnitHandle UnitStore::Revive(uint32_t index) {
    HORDE_ASSERT(index < slots_.size() && !slots_[index].free, "revive of a free slot");
    if (!slots_[index].live) {
        slots_[index].live = true;
        ++live_;
    }
    return {index, NextGeneration(index)};
}

void UnitStore::Retire(uint32_t index) {
    if (index >= slots_.size() || !slots_[index].live) return;
    slots_[index].live = false;
    --live_;
    NextGeneration(index);
}

void UnitStore::Free(uint32_t index) {
    if (index >= slots_.size() || slots_[index].free) return;
    Retire(index);
    slots_[index].free = true;
    freeList_.push_back(index);
}

void UnitStore::Clear() {
    for (uint32_t i = 0; i < slots_.size(); ++i) Free(i);
}

}  // namespace horde::battle
