#pragma once
// The key the desktop store signs its purchases with (Ed25519, made at run time for this store or
// this test, never built in), and the public half the test game server checks them with.
// Signatures cross as Base64 text, as a store's purchase signature does.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horde::device {

class PurchaseVerifyKey {
public:
    explicit PurchaseVerifyKey(std::array<uint8_t, 32> raw) : raw_(raw) {}
    // False for a signature that is not Base64, has the wrong length or does not match.
    bool Verify(std::string_view data, std::string_view signatureBase64) const;

private:
    std::array<uint8_t, 32> raw_;
};

class PurchaseSigningKey {
public:
    static PurchaseSigningKey Generate();
    // The key a seed text (64 hex digits) holds; nullopt for any other text. Lets a test hand the
    // same store key to a second process.
    static std::optional<PurchaseSigningKey> FromSeedHex(std::string_view hex);
    std::string SeedHex() const;

    std::string Sign(std::string_view data) const;  // Base64
    PurchaseVerifyKey PublicKey() const;

private:
    explicit PurchaseSigningKey(std::array<uint8_t, 32> seed) : seed_(seed) {}
    std::array<uint8_t, 32> seed_;
};

}  // namespace horde::device
