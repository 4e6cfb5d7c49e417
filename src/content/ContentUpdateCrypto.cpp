#include "content/ContentUpdateCrypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace horde::content {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CtxPtr = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// OpenSSL keeps failures in a per-thread queue; leave it empty for whoever runs next.
struct ClearErrors {
    ~ClearErrors() { ERR_clear_error(); }
};

BioPtr ReadBio(std::string_view text) {
    if (text.size() > INT_MAX) return nullptr;
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::string Hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    return out;
}

bool Unhex(std::string_view hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2) return false;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) {
        ERR_clear_error();
        return std::string();  // matches no catalog hash
    }
    return Hex(md, len);
}

Outcome<void> VerifyEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signatureHex) {
    ClearErrors clear;
    BioPtr bio = ReadBio(publicKeyPem);
    KeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) return Failure{"the content public key is not a PEM public key"};
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return Failure{"the content public key is not an Ed25519 key"};
    std::vector<unsigned char> sig;
    if (!Unhex(Trim(signatureHex), sig) || sig.size() != 64) return Failure{"the signature is not 128 hex digits"};
    CtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Failure{"the signature check could not start"};
    int rc = EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), reinterpret_cast<const unsigned char*>(message.data()),
                              message.size());
    if (rc != 1) return Failure{"the signature does not verify"};
    return {};
}

Outcome<ContentKeyPair> GenerateEd25519KeyPair() {
    ClearErrors clear;
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) return Failure{"cannot generate an Ed25519 key"};
    BioPtr priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
    if (!priv || !pub || PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
        return Failure{"cannot write the key pair"};
    return ContentKeyPair{BioText(priv.get()), BioText(pub.get())};
}

Outcome<std::string> SignEd25519(std::string_view privateKeyPem, std::string_view message) {
    ClearErrors clear;
    BioPtr bio = ReadBio(privateKeyPem);
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) return Failure{"the private key is not a PEM private key"};
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return Failure{"the private key is not an Ed25519 key"};
    CtxPtr ctx(EVP_MD_CTX_new());
    size_t len = 0;
    auto msg = reinterpret_cast<const unsigned char*>(message.data());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, msg, message.size()) != 1)
        return Failure{"cannot sign"};
    std::vector<unsigned char> sig(len);
    if (EVP_DigestSign(ctx.get(), sig.data(), &len, msg, message.size()) != 1) return Failure{"cannot sign"};
    return Hex(sig.data(), len);
}

}  // namespace horde::content
