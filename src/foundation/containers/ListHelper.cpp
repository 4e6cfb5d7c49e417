#include "foundation/containers/ListHelper.h"

#include <openssl/rand.h>

#include "foundation/Log.h"

namespace horde {

int32_t GetRandomSeedBytes() {
    unsigned char b[4] = {0, 0, 0, 0};
    if (RAND_bytes(b, 4) != 1) {
        // The system source failed: fall back to the device's entropy rather than a fixed seed.
        std::random_device rd;
        uint32_t v = rd();
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    uint32_t v = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return static_cast<int32_t>(v);
}

void LogRandomSortCount(size_t count) { GameFramework::Log::Info(std::to_string(count)); }

}  // namespace horde
