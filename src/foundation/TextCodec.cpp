/*
 * Converts between UTF-8, UTF-32LE and code points, and measures or cuts UTF-8 text. NextCodePoint
 * is the one strict UTF-8 reader: validation stops at its first failure, while decoding and UTF-32
 * encoding go on with the replacement it supplies. AppendUtf8 is the matching writer, which both
 * decoders use for their output. CutUtf8 and Utf16Length do not validate; they look only at which
 * bytes are continuation bytes.
 */
#include "foundation/TextCodec.h"

namespace horde::foundation {

namespace {

// Reads one code point at bytes[i]; returns the number of bytes consumed (at least 1) and stores
// the code point, or kReplacement with ok = false for an ill-formed subpart.
size_t NextCodePoint(std::span<const uint8_t> bytes, size_t i, char32_t& cp, bool& ok) {
    const uint8_t b0 = bytes[i];
    ok = true;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t need = 0;
    char32_t value = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // Lead bytes C0 and C1 are left out because they could only encode values below 0x80, which
    // take one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        // A smaller second byte would encode a value below U+10000, which fits in three bytes.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        cp = kReplacement;
        ok = false;
        return 1;
    }
    size_t used = 1;
    for (size_t k = 0; k < need; ++k) {
        if (i + used >= bytes.size()) break;
        const uint8_t b = bytes[i + used];
        const uint8_t min = k == 0 ? lo : 0x80;
        const uint8_t max = k == 0 ? hi : 0xBF;
        // The offending byte is not consumed, so the next call reads it afresh. E2 82 41 gives one
        // replacement for the first two bytes, then "A".
        if (b < min || b > max) break;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (b & 0x3F);
        ++used;
    }
    ok = used == need + 1;
    cp = ok ? value : kReplacement;
    return used;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past the Unicode range have no valid UTF-8 form, so they are replaced
    // before the length is chosen.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The lead byte takes the high bits and the continuation byte the low six: U+00E9 becomes
        // C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view s) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        bool ok = true;
        i += NextCodePoint(bytes, i, cp, ok);
        // The flag is tested rather than the code point, because a correctly encoded U+FFFD in the
        // text is valid.
        if (!ok) return false;
    }
    return true;
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte dropped, and it exists because the text is longer than maxBytes.
    // For 61 C3 A9 cut at 2, that byte is A9, so the end moves back to 1 and only "a" remains. The
    // result is a view into the caller's text.
    size_t end = maxBytes;
    // Back off over continuation bytes to the start of the sequence the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        // Counting lead bytes counts characters; those from F0 up start four-byte sequences, which
        // need a surrogate pair.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string DecodeUtf8(std::span<const uint8_t> bytes) {
    std::string out;
    // Enough for valid input; a broken single byte grows to the three bytes of U+FFFD, so the
    // string may still have to grow.
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII are the common case; copy them without decoding.
        size_t ascii = i;
        while (ascii < bytes.size() && bytes[ascii] < 0x80) ++ascii;
        out.append(reinterpret_cast<const char*>(bytes.data() + i), ascii - i);
        i = ascii;
        if (i >= bytes.size()) break;
        char32_t cp = 0;
        bool ok = true;
        i += NextCodePoint(bytes, i, cp, ok);
        AppendUtf8(out, cp);
    }
    return out;
}

std::string DecodeUtf32LE(std::span<const uint8_t> bytes) {
    std::string out;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const char32_t cp = static_cast<char32_t>(bytes[i]) | static_cast<char32_t>(bytes[i + 1]) << 8 |
                            static_cast<char32_t>(bytes[i + 2]) << 16 | static_cast<char32_t>(bytes[i + 3]) << 24;
        AppendUtf8(out, cp);
    }
    return out;
}

std::string EncodeUtf32LE(std::string_view utf8) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
    std::string out;
    // An upper bound: each code point uses at least one input byte and writes four.
    out.reserve(bytes.size() * 4);
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        bool ok = true;
        i += NextCodePoint(bytes, i, cp, ok);
        // Low byte first, so U+20AC is written as AC 20 00 00.
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((cp >> (8 * k)) & 0xFF));
    }
    return out;
}

}  // namespace horde::foundation
