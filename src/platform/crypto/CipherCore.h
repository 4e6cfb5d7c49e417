#pragma once
// One AES pass through OpenSSL: the only place the crypto utilities touch the library.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/crypto/CryptoResult.h"

namespace horde::platform::crypto::detail {

enum class AesMode { Ecb, Cbc };

// AES with a 16-, 24- or 32-byte key (the key length picks AES-128/192/256); `iv` is 16 bytes for
// CBC and ignored for ECB. With `pkcs7` the input is padded (encrypt) or unpadded (decrypt);
// without it the input must be whole blocks. Bad keys, lengths or padding are failures.
CryptoResult<std::vector<uint8_t>> AesTransform(AesMode mode, bool encrypt, bool pkcs7, std::span<const uint8_t> key,
                                                std::span<const uint8_t> iv, std::span<const uint8_t> input);

}  // namespace horde::platform::crypto::detail
