#pragma once
// Text decoding for bytes that come from outside: malformed UTF-8 or UTF-32 never reaches a
// std::string as is; every ill-formed sequence becomes U+FFFD, so what comes out is valid UTF-8.
// Lengths "in characters" are counted in UTF-16 code units, the way the game's texts have always
// been measured.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace horde::foundation {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8, replacing each maximal ill-formed subpart by U+FFFD (the usual "one replacement
// per broken piece" rule), and returns valid UTF-8.
std::string DecodeUtf8(std::span<const uint8_t> bytes);
inline std::string DecodeUtf8(std::string_view s) {
    return DecodeUtf8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}
bool IsValidUtf8(std::string_view s);

// UTF-16 code units of valid UTF-8 text (a character beyond U+FFFF counts two).
size_t Utf16Length(std::string_view utf8);

// Little-endian UTF-32 units, a multiple of four bytes; surrogates and values above U+10FFFF become
// U+FFFD. A trailing partial unit is ignored.
std::string DecodeUtf32LE(std::span<const uint8_t> bytes);

// The UTF-32 little-endian bytes of a UTF-8 string (ill-formed pieces encoded as U+FFFD).
std::string EncodeUtf32LE(std::string_view utf8);

void AppendUtf8(std::string& out, char32_t cp);

// The longest prefix of `text` no longer than `maxBytes` that splits no UTF-8 sequence.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace horde::foundation
