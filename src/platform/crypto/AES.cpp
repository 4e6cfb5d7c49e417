/*
 * Offers AES and MD5 over bytes and texts, with three ways of turning a key into bytes. AES works
 * on one block with a raw key, AesEncryptor wraps it for texts, and AESHelper adds whole-message
 * encryption with padding. The AES paths end in AesTransform, and a failure at any step is handed
 * up as a CryptoResult with its reason. Texts are checked as UTF-8 before they are measured, since
 * the sizes here are counted in UTF-16 units while the bytes copied are UTF-8.
 */
#include "platform/crypto/AES.h"

#include <openssl/evp.h>

#include <algorithm>

#include "platform/crypto/CipherCore.h"
#include "platform/crypto/TextCodec.h"

namespace horde::platform::crypto {

using detail::AesMode;
using detail::AesTransform;

namespace {
constexpr const char* kNotUtf8 = "text is not valid UTF-8";
}

// --- AES -----------------------------------------------------------------------------------------

CryptoResult<AES> AES::Make(std::span<const uint8_t> key) {
    // A longer key is accepted and cut: of 20 bytes, bytes 0 to 15 are used and the last four have
    // no effect.
    if (key.size() < 16) return CryptoResult<AES>::Fail("AES key needs at least 16 bytes");
    AES aes;
    std::copy_n(key.begin(), 16, aes.key_.begin());
    return CryptoResult<AES>::Ok(aes);
}

CryptoStatus AES::Transform(std::span<uint8_t> block, bool encrypt) const {
    if (block.size() < kBlockSize) return CryptoStatus::Fail("buffer is shorter than one AES block");
    // Just the first block is handed over, without padding, so 16 bytes go in and 16 come out. The
    // result sits in its own buffer and is copied back only on success, which leaves the caller's
    // block unchanged on failure.
    auto r = AesTransform(AesMode::Ecb, encrypt, false, key_, {}, block.first(kBlockSize));
    if (!r) return CryptoStatus::Fail(r.error);
    std::copy_n(r->begin(), kBlockSize, block.begin());
    return CryptoStatus::Ok({});
}

CryptoStatus AES::Cipher(std::span<uint8_t> block) const { return Transform(block, true); }
CryptoStatus AES::InvCipher(std::span<uint8_t> block) const { return Transform(block, false); }

// --- AesEncryptor --------------------------------------------------------------------------------

CryptoResult<AesEncryptor> AesEncryptor::FromKeyBytes(std::span<const uint8_t> key) {
    // The length check is left to AES::Make, and its error text is passed on as it is.
    auto aes = AES::Make(key);
    if (!aes) return CryptoResult<AesEncryptor>::Fail(aes.error);
    return CryptoResult<AesEncryptor>::Ok(AesEncryptor(*aes));
}

CryptoResult<AesEncryptor> AesEncryptor::FromKeyText(std::string_view key) {
    if (!IsValidUtf8(key)) return CryptoResult<AesEncryptor>::Fail(kNotUtf8);
    // A UTF-8 text has at least as many bytes as UTF-16 units, so byte i exists while i < units.
    const size_t units = Utf16Length(key);
    std::array<uint8_t, 16> bytes{};
    // The filler is the character '0' (0x30), not a zero byte: the key "abc" becomes those three
    // bytes followed by thirteen times 0x30. The result is 16 bytes for every valid text, so the
    // length check in FromKeyBytes cannot fail from here.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = i < units ? static_cast<uint8_t>(key[i]) : uint8_t{'0'};
    return FromKeyBytes(bytes);
}

CryptoResult<std::string> AesEncryptor::EncryptString(std::string_view text) const {
    using R = CryptoResult<std::string>;
    if (!IsValidUtf8(text)) return R::Fail(kNotUtf8);
    const size_t n = Utf16Length(text);
    // The size is at least one block, so Cipher accepts even an empty text. Five characters give
    // (0 + 1) * 16 = 16 bytes, and sixteen give (1 + 1) * 16 = 32.
    std::vector<uint8_t> buffer((n / 16 + 1) * 16, 0);
    std::copy_n(text.begin(), std::min(n, text.size()), buffer.begin());
    if (auto s = aes_.Cipher(buffer); !s) return R::Fail(s.error);
    return R::Ok(Base64Encode(buffer));
}

CryptoResult<std::string> AesEncryptor::DecryptString(std::string_view hexText) const {
    using R = CryptoResult<std::string>;
    auto bytes = Hex2Byte(hexText);
    if (!bytes) return R::Fail(bytes.error);
    // InvCipher needs a whole block, so hex text of fewer than 32 digits is refused here even when
    // its digits are good.
    if (auto s = aes_.InvCipher(*bytes); !s) return R::Fail(s.error);
    return R::Ok(DecodeUtf8Lossy(*bytes));
}

CryptoResult<std::string> AesEncryptor::Byte2Hex(std::span<const uint8_t> bytes, size_t n) {
    // Checked before the loop, which indexes the span without a check of its own.
    if (n > bytes.size()) return CryptoResult<std::string>::Fail("byte count beyond the buffer");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first: 0x3C gives 3 and then 12, written "3C".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return CryptoResult<std::string>::Ok(std::move(out));
}

int AesEncryptor::Char2Int(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

CryptoResult<std::vector<uint8_t>> AesEncryptor::Hex2Byte(std::string_view hexText) {
    using R = CryptoResult<std::vector<uint8_t>>;
    // An odd digit at the end is refused, not dropped. Empty text passes and gives an empty
    // vector.
    if (hexText.size() % 2 != 0) return R::Fail("hex text has an odd number of digits");
    std::vector<uint8_t> out(hexText.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = Char2Int(hexText[2 * i]), lo = Char2Int(hexText[2 * i + 1]);
        if (hi < 0 || lo < 0) return R::Fail("hex text holds a character that is no hex digit");
        // For "3C" this is 3 * 16 + 12 = 60, the reverse of Byte2Hex.
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return R::Ok(std::move(out));
}

// --- AESHelper -----------------------------------------------------------------------------------

CryptoResult<std::vector<uint8_t>> AESHelper::PaddedKey(std::string_view text, size_t characters, size_t bytes) {
    using R = CryptoResult<std::vector<uint8_t>>;
    // Callers must keep `bytes` no larger than `characters`; the cut below relies on it. With 32
    // and 32, a key of 10 ASCII characters gets 22 spaces, and one of 40 keeps its first 32 bytes.
    // For other scripts the cut may fall inside a character, which does no harm because the result
    // is used as raw bytes.
    if (!IsValidUtf8(text)) return R::Fail(kNotUtf8);
    std::string padded(text);
    const size_t units = Utf16Length(text);
    if (units < characters) padded.append(characters - units, ' ');
    // At least `characters` units make at least as many bytes, so the cut never runs short.
    std::vector<uint8_t> out(padded.begin(), padded.begin() + static_cast<std::ptrdiff_t>(bytes));
    return R::Ok(std::move(out));
}

namespace {

CryptoResult<std::string> EncryptText(AesMode mode, std::string_view data, std::string_view key, std::string_view iv) {
    using R = CryptoResult<std::string>;
    if (!IsValidUtf8(data)) return R::Fail(kNotUtf8);
    auto k = AESHelper::PaddedKey(key, 32, 32);
    if (!k) return R::Fail(k.error);
    CryptoResult<std::vector<uint8_t>> v = CryptoResult<std::vector<uint8_t>>::Ok({});
    // The IV is built only for CBC; in ECB `v` stays an empty vector, which AesTransform ignores.
    if (mode == AesMode::Cbc && !(v = AESHelper::PaddedKey(iv, 16, 16))) return R::Fail(v.error);
    // Padding adds between 1 and 16 bytes, so 16 bytes of data become 32 bytes of cipher text and
    // 44 Base64 characters, and empty data still gives one block.
    auto out = AesTransform(mode, true, true, *k, *v, Bytes(data));
    if (!out) return R::Fail(out.error);
    return R::Ok(Base64Encode(*out));
}

// Mirrors EncryptText, so mode, key and IV must be the same as on the way in. Key and IV are
// prepared before the data is decoded, so their errors are reported first.
CryptoResult<std::string> DecryptText(AesMode mode, std::string_view data, std::string_view key, std::string_view iv) {
    using R = CryptoResult<std::string>;
    auto k = AESHelper::PaddedKey(key, 32, 32);
    if (!k) return R::Fail(k.error);
    CryptoResult<std::vector<uint8_t>> v = CryptoResult<std::vector<uint8_t>>::Ok({});
    if (mode == AesMode::Cbc && !(v = AESHelper::PaddedKey(iv, 16, 16))) return R::Fail(v.error);
    auto cipher = Base64Decode(data);
    if (!cipher) return R::Fail(cipher.error);
    auto out = AesTransform(mode, false, true, *k, *v, *cipher);
    if (!out) return R::Fail(out.error);
    return R::Ok(DecodeUtf8Lossy(*out));
}

}  // namespace

CryptoResult<std::string> AESHelper::AESEncrypt(std::string_view data, std::string_view key, std::string_view iv) {
    return EncryptText(AesMode::Cbc, data, key, iv);
}
CryptoResult<std::string> AESHelper::AESDecrypt(std::string_view data, std::string_view key, std::string_view iv) {
    return DecryptText(AesMode::Cbc, data, key, iv);
}
CryptoResult<std::string> AESHelper::AESEncrypt(std::string_view data, std::string_view key) {
    return EncryptText(AesMode::Ecb, data, key, {});
}
CryptoResult<std::string> AESHelper::AESDecrypt(std::string_view data, std::string_view key) {
    return DecryptText(AesMode::Ecb, data, key, {});
}

// The key goes through FromKeyText here: 16 bytes filled with '0', not the 32 filled with spaces
// that AESEncrypt uses. The two families therefore cannot read each other's output, even with the
// same key text.
CryptoResult<std::string> AESHelper::Encrypt(std::string_view text, std::string_view key) {
    auto e = AesEncryptor::FromKeyText(key);
    if (!e) return CryptoResult<std::string>::Fail(e.error);
    return e->EncryptString(text);
}

CryptoResult<std::string> AESHelper::Decrypt(std::string_view hexText, std::string_view key) {
    auto e = AesEncryptor::FromKeyText(key);
    if (!e) return CryptoResult<std::string>::Fail(e.error);
    return e->DecryptString(hexText);
}

// Hashes the bytes of the text as they are, with no UTF-8 check. MD5 yields 16 bytes, hence 32
// digits; they are lower case, unlike those of Byte2Hex.
std::string AESHelper::GetMd5Hash(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
    }
    return out;
}

}  // namespace horde::platform::crypto
