#pragma once
// The checks that decide whether downloaded content may be used: SHA-256 of files and Ed25519
// signatures of catalogs (OpenSSL), plus the key and signing helpers of the signing tool.
// Signatures travel as 128 lower-case hex digits; keys as PEM. Safe from any thread.
#include <string>
#include <string_view>

#include "engine/assets/Outcome.h"

namespace horde::content {

using engine::Failure;
using engine::Outcome;

// 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// Succeeds only for an Ed25519 public key (PEM) and a valid signature of `message`; surrounding
// whitespace of the signature text is ignored.
Outcome<void> VerifyEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signatureHex);

struct ContentKeyPair {
    std::string privateKeyPem;  // PKCS#8 "-----BEGIN PRIVATE KEY-----"
    std::string publicKeyPem;   // "-----BEGIN PUBLIC KEY-----"
};
Outcome<ContentKeyPair> GenerateEd25519KeyPair();
Outcome<std::string> SignEd25519(std::string_view privateKeyPem, std::string_view message);

}  // namespace horde::content
