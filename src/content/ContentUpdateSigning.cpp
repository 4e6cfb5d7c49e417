#include "content/ContentUpdateSigning.h"

#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/assets/ContentCatalog.h"

namespace horde::content {

namespace fs = std::filesystem;

namespace {

Outcome<std::string> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return Failure{"cannot open '" + p.string() + "'"};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Failure{"cannot read '" + p.string() + "'"};
    return bytes;
}

Outcome<void> Write(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return Failure{"cannot write '" + p.string() + "'"};
    return {};
}

}  // namespace

Outcome<SignedContent> SignContentFolder(const fs::path& folder, std::string_view privateKeyPem, const fs::path& out) {
    Outcome<std::string> text = Read(folder / engine::kCatalogFileName);
    if (!text) return Failure{text.error()};
    Outcome<engine::ContentCatalog> checked = engine::ContentCatalog::Parse(text.value());
    if (!checked) return Failure{checked.error()};
    nlohmann::json catalog = nlohmann::json::parse(text.value());  // keeps fields the parser ignores

    std::error_code ec;
    fs::path target = out.empty() ? folder : out;
    bool copy = !fs::exists(target, ec) || !fs::equivalent(folder, target, ec);
    SignedContent report;
    std::map<std::string, bool> copied;
    for (auto& entry : catalog["assets"]) {
        std::string file = entry["file"].get<std::string>();
        Outcome<std::string> bytes = Read(folder / file);
        if (!bytes) return Failure{"'" + entry["address"].get<std::string>() + "': " + bytes.error()};
        entry["sha256"] = Sha256Hex(bytes.value());
        entry["size"] = static_cast<int64_t>(bytes.value().size());
        if (copied.emplace(file, true).second) {
            ++report.files;
            report.bytes += static_cast<int64_t>(bytes.value().size());
            if (copy)
                if (auto w = Write(target / file, bytes.value()); !w) return Failure{w.error()};
        }
    }
    std::string signedText = catalog.dump(2) + "\n";
    Outcome<std::string> signature = SignEd25519(privateKeyPem, signedText);
    if (!signature) return Failure{signature.error()};
    if (auto w = Write(target / engine::kCatalogFileName, signedText); !w) return Failure{w.error()};
    if (auto w = Write(target / kCatalogSignatureFileName, signature.value() + "\n"); !w) return Failure{w.error()};
    return report;
}

}  // namespace horde::content
