/*
 * Recycles command buffers through one process-wide list. Get takes the most recently released
 * buffer, or makes one when none waits, and Release hands it back.
 */
#include "engine/render/CommandBuffer.h"

#include "engine/core/NoDestructor.h"

namespace horde::engine {

namespace {
std::vector<std::unique_ptr<CommandBuffer>>& Idle() {
    static NoDestructor<std::vector<std::unique_ptr<CommandBuffer>>> idle;
    return idle.get();
}
}  // namespace

std::unique_ptr<CommandBuffer> CommandBufferPool::Get(std::string_view name) {
    auto& idle = Idle();
    std::unique_ptr<CommandBuffer> buffer;
    if (idle.empty()) {
        buffer = std::make_unique<CommandBuffer>();
    } else {
        buffer = std::move(idle.back());
        idle.pop_back();
    }
    buffer->Clear();
    buffer->name.assign(name);
    return buffer;
}

void CommandBufferPool::Release(std::unique_ptr<CommandBuffer> buffer) {
    if (!buffer) return;
    // Emptied before it waits, so no idle buffer holds mesh or material pointers past their loan;
    // the vector keeps its capacity.
    buffer->Clear();
    Idle().push_back(std::move(buffer));
}

size_t CommandBufferPool::IdleCount() { return Idle().size(); }

}  // namespace horde::engine
