#pragma once
// Text and byte encodings the crypto utilities share. Texts are UTF-8; lengths "in characters"
// are counted in UTF-16 code units, the way the game's texts have always been measured.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/CryptoResult.h"

namespace horde::GameAsset::Scripts::Pay::Utils {

bool IsValidUtf8(std::string_view text);
// UTF-16 code units of valid UTF-8 text (a character beyond U+FFFF counts two).
size_t Utf16Length(std::string_view utf8);
// Bytes as UTF-8 text; each maximal ill-formed subsequence becomes U+FFFD.
std::string DecodeUtf8Lossy(std::span<const uint8_t> bytes);

// Standard Base64 with padding.
std::string Base64Encode(std::span<const uint8_t> bytes);
// Standard alphabet with correct padding; blanks (space, tab, CR, LF) are skipped. Anything else
// is refused.
CryptoResult<std::vector<uint8_t>> Base64Decode(std::string_view text);

inline std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
inline std::string Text(std::span<const uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

}  // namespace horde::GameAsset::Scripts::Pay::Utils
