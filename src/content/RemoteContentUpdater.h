#pragma once
// The content-update provider of the asset system: checks a remote for a newer signed catalog,
// stages the update in the data folder and switches to it only when everything verified.
//
// Data folder layout (below ContentUpdateSettings::dataFolder):
//   HotUpdate/current          the accepted update folder's name and the hash of the shipped
//                              catalog it was made over (replaced by rename)
//   HotUpdate/v-<16 hex>/      an accepted update: catalog.json, catalog.json.sig, every file
//   HotUpdate/staging/         an update being assembled; never read by the asset system
//
// An update folder holds every file of its catalog: files that the shipped content or the previous
// update already has with the right hash are copied, the rest downloaded. At start the accepted
// update is used only when its signature still verifies against the configured key, every file
// still has the SHA-256 its signed catalog gives, and the shipped content is the one it was made over (a newer program brings newer content); otherwise the shipped
// content is.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentUpdateSettings.h"
#include "content/RemoteContentSource.h"
#include "engine/assets/CatalogUpdateProvider.h"
#include "engine/assets/ContentCatalog.h"

namespace horde::content {

class RemoteContentUpdater final : public engine::CatalogUpdateProvider {
public:
    // `source` null: opened from settings.remote (none when it is empty).
    explicit RemoteContentUpdater(ContentUpdateSettings settings, std::unique_ptr<RemoteContentSource> source = nullptr);

    bool IsLocal() const override { return settings_.remote.empty(); }
    engine::ContentLocation ActiveContent(const engine::ContentLocation& shipped) override;
    Outcome<std::vector<std::string>> CheckForUpdates() override;
    Outcome<std::vector<engine::ResourceLocator>> UpdateCatalogs(const std::vector<std::string>& names) override;
    Outcome<int64_t> DownloadSize(const std::vector<std::string>& keys) override;
    Outcome<void> Download(const std::vector<std::string>& keys, const std::function<bool(float)>& progress) override;
    Outcome<engine::ContentLocation> Commit() override;
    void Discard() override;

    // Bytes downloaded by the update being staged (for the log line).
    int64_t DownloadedBytes() const { return downloaded_; }

private:
    struct StagedFile {
        std::string file;
        std::string sha256;
        int64_t size = 0;
        bool present = false;
    };

    std::filesystem::path Root() const;
    std::vector<StagedFile*> FilesFor(const std::vector<std::string>& keys);
    bool CopyIfMatching(const std::filesystem::path& from, const StagedFile& f);

    ContentUpdateSettings settings_;
    std::unique_ptr<RemoteContentSource> source_;
    std::filesystem::path shippedRoot_;
    std::filesystem::path activeDir_;  // empty while the shipped content is in use
    std::string activeCatalogSha_;
    std::string shippedCatalogSha_;

    std::string remoteCatalog_;  // verified by the last check
    std::string remoteSignature_;
    std::optional<engine::ContentCatalog> staged_;
    std::vector<StagedFile> files_;
    bool stageFailed_ = false;
    int64_t downloaded_ = 0;
};

}  // namespace horde::content
