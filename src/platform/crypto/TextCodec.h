#pragma once
// Byte encodings the crypto utilities share. Texts are UTF-8 (foundation/TextCodec.h checks,
// measures and repairs them).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextCodec.h"
#include "platform/crypto/CryptoResult.h"

namespace horde::platform::crypto {

using foundation::IsValidUtf8;
using foundation::Utf16Length;
// Bytes as UTF-8 text; each maximal ill-formed subsequence becomes U+FFFD.
inline std::string DecodeUtf8Lossy(std::span<const uint8_t> bytes) { return foundation::DecodeUtf8(bytes); }

// Standard Base64 with padding.
std::string Base64Encode(std::span<const uint8_t> bytes);
// Standard alphabet with correct padding; blanks (space, tab, CR, LF) are skipped. Anything else
// is refused.
CryptoResult<std::vector<uint8_t>> Base64Decode(std::string_view text);

inline std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
inline std::string Text(std::span<const uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

}  // namespace horde::platform::crypto
