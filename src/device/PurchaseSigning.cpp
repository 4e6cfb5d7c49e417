/*
 * Signs purchase data and checks signatures with Ed25519 through OpenSSL. PurchaseSigningKey keeps
 * only the 32-byte seed and builds an OpenSSL key from it on each Sign or PublicKey call;
 * PurchaseVerifyKey does the same with the raw public key. Making a random key, signing and
 * deriving the public half throw when OpenSSL fails, while Verify answers false for a failure as
 * well as for a mismatch.
 */
#include "device/PurchaseSigning.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace horde::device {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

KeyPtr PrivateKey(const std::array<uint8_t, 32>& seed) {
    return KeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
}

std::string Base64(const unsigned char* p, size_t n) {
    // Rounds up to whole groups of three bytes: 64 bytes give 4 * 22 = 88 characters.
    // EVP_EncodeBlock also writes a NUL after them, which lands on the string's own terminator.
    std::string out(4 * ((n + 2) / 3), '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), p, static_cast<int>(n));
    out.resize(static_cast<size_t>(len));
    return out;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool PurchaseVerifyKey::Verify(std::string_view data, std::string_view signatureBase64) const {
    constexpr size_t kSignatureBytes = 64;
    if (signatureBase64.size() != 4 * ((kSignatureBytes + 2) / 3)) return false;
    std::vector<unsigned char> sig(signatureBase64.size());
    int n = EVP_DecodeBlock(sig.data(), reinterpret_cast<const unsigned char*>(signatureBase64.data()),
                            static_cast<int>(signatureBase64.size()));
    // Malformed Base64 gives -1. A full signature gives 66, not 64, because EVP_DecodeBlock counts
    // the two padding characters as zero bytes; only the first 64 bytes are used below.
    if (n < static_cast<int>(kSignatureBytes)) return false;
    KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw_.data(), raw_.size()));
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    // The digest is null because Ed25519 does its own hashing; for the same reason the data goes
    // through the one-shot call below and not through updates.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // A mismatch gives 0 and other errors can be negative, so only 1 counts as a match.
    return EVP_DigestVerify(ctx.get(), sig.data(), kSignatureBytes, reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

PurchaseSigningKey PurchaseSigningKey::Generate() {
    std::array<uint8_t, 32> seed{};
    if (RAND_bytes(seed.data(), static_cast<int>(seed.size())) != 1)
        throw std::runtime_error("no randomness for the store's signing key");
    return PurchaseSigningKey(seed);
}

std::optional<PurchaseSigningKey> PurchaseSigningKey::FromSeedHex(std::string_view hex) {
    std::array<uint8_t, 32> seed{};
    if (hex.size() != seed.size() * 2) return std::nullopt;
    for (size_t i = 0; i < seed.size(); ++i) {
        int hi = Hex(hex[2 * i]), lo = Hex(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "3f" becomes 3 * 16 + 15 = 63. Upper-case digits are read too, although SeedHex writes
        // lower case.
        seed[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return PurchaseSigningKey(seed);
}

std::string PurchaseSigningKey::SeedHex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : seed_) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string PurchaseSigningKey::Sign(std::string_view data) const {
    KeyPtr key = PrivateKey(seed_);
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    unsigned char sig[64];
    // Goes in as the room in sig and comes back as the number of bytes written.
    size_t len = sizeof sig;
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        throw std::runtime_error("the store could not sign a purchase");
    return Base64(sig, len);
}

PurchaseVerifyKey PurchaseSigningKey::PublicKey() const {
    KeyPtr key = PrivateKey(seed_);
    std::array<uint8_t, 32> raw{};
    size_t len = raw.size();
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &len) != 1 || len != raw.size())
        throw std::runtime_error("the store's signing key has no public half");
    return PurchaseVerifyKey(raw);
}

}  // namespace horde::device
