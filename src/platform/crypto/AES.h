#pragma once
// Small crypto utilities offered to the scripts; native code does not use them. Every key comes
// from the caller: the program holds none.
//
//   AES            AES-128 on one 16-byte block (the first 16 bytes of the key).
//   AesEncryptor   that block cipher over texts: the first block of a zero-filled buffer only.
//   AESHelper      AES-256 in CBC or ECB mode with PKCS#7 padding over texts, Base64 outside;
//                  keys and IVs are texts padded with spaces; and MD5.
//
// Input that does not fit (a buffer shorter than a block, bad hex or Base64, bad padding, text
// that is not UTF-8) is refused with an error, never read past its end.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/crypto/CryptoResult.h"

namespace horde::platform::crypto {

using CryptoStatus = CryptoResult<std::monostate>;

class AES {
public:
    static constexpr size_t kBlockSize = 16;

    // The first 16 bytes of `key`; a shorter key is refused.
    static CryptoResult<AES> Make(std::span<const uint8_t> key);

    // Encrypt / decrypt the first 16 bytes of `block` in place; the rest stays as it is. A
    // buffer shorter than a block is refused and left untouched.
    CryptoStatus Cipher(std::span<uint8_t> block) const;
    CryptoStatus InvCipher(std::span<uint8_t> block) const;

private:
    AES() = default;
    CryptoStatus Transform(std::span<uint8_t> block, bool encrypt) const;
    std::array<uint8_t, 16> key_{};
};

class AesEncryptor {
public:
    static CryptoResult<AesEncryptor> FromKeyBytes(std::span<const uint8_t> key);
    // 16 key bytes: byte i of the key's UTF-8 while i is below its length in characters, else '0'.
    static CryptoResult<AesEncryptor> FromKeyText(std::string_view key);

    // A zero-filled buffer of (n / 16 + 1) * 16 bytes, n the text's length in characters, takes
    // the first n bytes of the text's UTF-8; only its first block is enciphered. Base64 out.
    CryptoResult<std::string> EncryptString(std::string_view text) const;
    // Hex in (two digits a byte, either case, at least one block); only the first block is
    // deciphered; all the bytes out as UTF-8 text.
    CryptoResult<std::string> DecryptString(std::string_view hexText) const;

    // Upper-case hex of the first n bytes; n beyond the buffer is refused.
    static CryptoResult<std::string> Byte2Hex(std::span<const uint8_t> bytes, size_t n);
    // The value of one hex digit; -1 for any other character.
    static int Char2Int(char c);
    static CryptoResult<std::vector<uint8_t>> Hex2Byte(std::string_view hexText);

private:
    explicit AesEncryptor(AES aes) : aes_(aes) {}
    AES aes_;
};

class AESHelper {
public:
    // AES-256-CBC, PKCS#7. The key is the text padded with spaces to 32 characters, its UTF-8 cut
    // to 32 bytes; the IV likewise to 16. Base64 out / in.
    static CryptoResult<std::string> AESEncrypt(std::string_view data, std::string_view key, std::string_view iv);
    static CryptoResult<std::string> AESDecrypt(std::string_view data, std::string_view key, std::string_view iv);
    // The same key with AES-256-ECB, PKCS#7.
    static CryptoResult<std::string> AESEncrypt(std::string_view data, std::string_view key);
    static CryptoResult<std::string> AESDecrypt(std::string_view data, std::string_view key);
    // AesEncryptor over the key text.
    static CryptoResult<std::string> Encrypt(std::string_view text, std::string_view key);
    static CryptoResult<std::string> Decrypt(std::string_view hexText, std::string_view key);
    // MD5 of the text as 32 lower-case hex digits.
    static std::string GetMd5Hash(std::string_view text);

    // The key or IV bytes a text gives: padded with spaces to `characters`, UTF-8, cut to `bytes`.
    static CryptoResult<std::vector<uint8_t>> PaddedKey(std::string_view text, size_t characters, size_t bytes);
};

}  // namespace horde::platform::crypto
