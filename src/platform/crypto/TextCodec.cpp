/*
 * Converts bytes to Base64 text and back. Encoding takes three bytes at a time as four 6-bit
 * digits and fills the last group with '='; decoding drops blanks, sets the padding aside and
 * collects digits until a byte is full.
 */
#include "platform/crypto/TextCodec.h"

#include <array>

namespace horde::platform::crypto {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Must stay the inverse of kAlphabet. '=' has no value here, so one that stands before the final
// padding is refused.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes of "Man" make 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
        uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    // One byte left over gives two digits and "==", two bytes give three digits and one '='. "M"
    // alone becomes "TQ==".
    if (size_t rest = bytes.size() - i) {
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

CryptoResult<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    using R = CryptoResult<std::vector<uint8_t>>;
    std::string chars;
    chars.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') chars += c;
    // Measured after the blanks are gone, so wrapped lines do not upset the count. Empty text
    // passes and decodes to no bytes.
    if (chars.size() % 4 != 0) return R::Fail("Base64 text length is not a multiple of 4");
    // At most two '=' count as padding; a third is met by the loop as an ordinary character and
    // fails.
    size_t padding = 0;
    while (padding < 2 && padding < chars.size() && chars[chars.size() - 1 - padding] == '=') ++padding;
    std::vector<uint8_t> out;
    out.reserve(chars.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < chars.size() - padding; ++i) {
        int v = Base64Value(chars[i]);
        if (v < 0) return R::Fail("Base64 text holds a character outside the alphabet");
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            // Fewer than 8 bits stay pending after each byte. "TQ==" brings 12 bits: one byte,
            // 0x4D, goes out and the last 4 bits are dropped. Older bits shifted off the top of
            // acc have already been written.
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return R::Ok(std::move(out));
}

}  // namespace horde::platform::crypto
