#pragma once
// Signing a content folder for the remote side (the sign_content tool and the tests use this).
//
// The folder's catalog.json lists the assets (see engine/assets/ContentCatalog.h). Signing adds
// each entry's "sha256" and "size", writes the catalog to the output folder together with
// catalog.json.sig (the Ed25519 signature of the catalog's exact bytes, in hex) and copies the
// catalogued files there when the output is another folder.
#include <filesystem>
#include <string_view>

#include "content/ContentUpdateCrypto.h"

namespace horde::content {

inline constexpr const char* kCatalogSignatureFileName = "catalog.json.sig";

struct SignedContent {
    int files = 0;
    int64_t bytes = 0;
};

// `out` empty (or the same folder) signs in place. Refuses a catalog the asset system would refuse
// and any catalogued file that is missing.
Outcome<SignedContent> SignContentFolder(const std::filesystem::path& folder, std::string_view privateKeyPem,
                                         const std::filesystem::path& out = {});

}  // namespace horde::content
