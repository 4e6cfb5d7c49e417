/*
 * Performs one complete AES encryption or decryption with OpenSSL's EVP calls. The key length and
 * mode pick the cipher, the sizes are checked, and then a context made for this call is
 * initialised, fed the whole input and finished. No state remains between calls.
 */
#include "platform/crypto/CipherCore.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace horde::platform::crypto::detail {

namespace {
// Lets unique_ptr free the context on each return path, the failing ones included.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const EVP_CIPHER* CipherFor(AesMode mode, size_t keyBytes) {
    switch (keyBytes) {
        case 16: return mode == AesMode::Ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
        case 24: return mode == AesMode::Ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
        case 32: return mode == AesMode::Ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
        // A null cipher is how AesTransform learns that the key length is not supported.
        default: return nullptr;
    }
}
}  // namespace

CryptoResult<std::vector<uint8_t>> AesTransform(AesMode mode, bool encrypt, bool pkcs7, std::span<const uint8_t> key,
                                                std::span<const uint8_t> iv, std::span<const uint8_t> input) {
    using R = CryptoResult<std::vector<uint8_t>>;
    const EVP_CIPHER* cipher = CipherFor(mode, key.size());
    if (!cipher) return R::Fail("AES key must be 16, 24 or 32 bytes");
    if (mode == AesMode::Cbc && iv.size() != 16) return R::Fail("AES IV must be 16 bytes");
    // OpenSSL takes lengths as int. The margin of 32 leaves room for the padding block, so neither
    // the cast nor n1 + n2 can overflow.
    if (input.size() > static_cast<size_t>(INT_MAX) - 32) return R::Fail("input too large");
    // Only encryption with padding may end in a partial block: 17 bytes are fine there and refused
    // in the other cases.
    if ((!encrypt || !pkcs7) && input.size() % 16 != 0) return R::Fail("input is not a whole number of AES blocks");
    if (!encrypt && pkcs7 && input.empty()) return R::Fail("padded input cannot be empty");

    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return R::Fail("out of memory");
    const unsigned char* ivp = mode == AesMode::Cbc ? iv.data() : nullptr;
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), ivp, encrypt ? 1 : 0) != 1)
        return R::Fail("AES initialisation failed");
    // OpenSSL pads by default, so it has to be told when not to, and before any data is processed.
    EVP_CIPHER_CTX_set_padding(ctx.get(), pkcs7 ? 1 : 0);

    // Room for one extra block: with padding, 16 bytes encrypt to 32. The vector is cut to the
    // real length at the end.
    std::vector<uint8_t> out(input.size() + 16);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, input.data(), static_cast<int>(input.size())) != 1)
        return R::Fail("AES transform failed");
    // Final writes behind the n1 bytes already produced. When decrypting with padding, this is the
    // step that checks the padding.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        return R::Fail(encrypt ? "AES transform failed" : "bad padding");
    out.resize(static_cast<size_t>(n1 + n2));
    return R::Ok(std::move(out));
}

}  // namespace horde::platform::crypto::detail
