#pragma once
// Where downloadable content comes from and who may sign it.
//
// Downloaded content carries scripts, so it is trusted only when the remote catalog's Ed25519
// signature verifies against `publicKey` and every downloaded file matches the SHA-256 its catalog
// gives. A remote without a key is never trusted.
#include <filesystem>
#include <string>

namespace horde::content {

struct ContentUpdateSettings {
    // A folder path, or an http:// / https:// URL (peers verified), holding catalog.json,
    // catalog.json.sig and the catalogued files. Empty: no remote, the update has nothing to do.
    std::string remote;
    // The Ed25519 public key as PEM (SubjectPublicKeyInfo, "-----BEGIN PUBLIC KEY-----"), as
    // `sign_content keygen` writes it. Empty: nothing downloaded is ever used.
    std::string publicKey;
    // The content shipped with the program; empty means the asset system's content folder.
    std::filesystem::path localContent;
    // Where accepted updates are kept between runs (a "HotUpdate" folder is made inside). Empty:
    // updates are not kept, so none is ever applied.
    std::filesystem::path dataFolder;
};

}  // namespace horde::content
