// sign_content: prepares content for the remote side of content updates.
//
//   sign_content keygen <private.pem> <public.pem>
//       Makes an Ed25519 key pair. The private key stays with whoever publishes content (the file
//       is created readable by its owner only); the public key goes into the program's settings.
//   sign_content sign <content-folder> <private.pem> [<out-folder>]
//       Adds the SHA-256 and size of every catalogued file to the folder's catalog.json, writes
//       it with catalog.json.sig (the catalog's Ed25519 signature) into <out-folder> (default: in
//       place) and copies the catalogued files there.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "content/ContentUpdateCrypto.h"
#include "content/ContentUpdateSigning.h"

namespace {

int Usage() {
    std::cerr << "usage: sign_content keygen <private.pem> <public.pem>\n"
                 "       sign_content sign <content-folder> <private.pem> [<out-folder>]\n";
    return 2;
}

bool WriteFile(const std::string& path, const std::string& text, bool secret) {
    if (secret) {
        // Created owner-only, and never over an existing key.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return false;
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return ::close(fd) == 0 && ok;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace horde::content;
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "keygen" && argc == 4) {
        auto keys = GenerateEd25519KeyPair();
        if (!keys) {
            std::cerr << "sign_content: " << keys.error() << "\n";
            return 1;
        }
        if (!WriteFile(argv[2], keys.value().privateKeyPem, true)) {
            std::cerr << "sign_content: cannot create '" << argv[2] << "' (it must not exist yet)\n";
            return 1;
        }
        if (!WriteFile(argv[3], keys.value().publicKeyPem, false)) {
            std::cerr << "sign_content: cannot write '" << argv[3] << "'\n";
            return 1;
        }
        std::cout << "wrote " << argv[2] << " (private) and " << argv[3] << " (public)\n";
        return 0;
    }
    if (command == "sign" && (argc == 4 || argc == 5)) {
        std::ifstream in(argv[3], std::ios::binary);
        std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            std::cerr << "sign_content: cannot read '" << argv[3] << "'\n";
            return 1;
        }
        std::filesystem::path out = argc == 5 ? std::filesystem::path(argv[4]) : std::filesystem::path();
        auto signedContent = SignContentFolder(argv[2], key, out);
        if (!signedContent) {
            std::cerr << "sign_content: " << signedContent.error() << "\n";
            return 1;
        }
        std::cout << "signed " << signedContent.value().files << " files (" << signedContent.value().bytes
                  << " bytes) into " << (out.empty() ? std::string(argv[2]) : out.string()) << "\n";
        return 0;
    }
    return Usage();
}
