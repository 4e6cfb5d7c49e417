#pragma once
// Where content updates come from. The asset system runs its catalog check, catalog update,
// download-size and download operations through an installed provider (the content-update layer
// supplies one); without a provider there is never anything to update.
//
// A provider stages an update without touching the content in use: UpdateCatalogs and Download
// prepare the new content aside, Commit switches to it in one step and Discard drops it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Outcome.h"

namespace horde::engine {

// The keys (addresses and labels) of one updated catalog, for the download-size and download
// operations.
struct ResourceLocator {
    std::string id;
    std::vector<std::string> keys;
};

// A catalog file and the folders its entries' files are looked up in, first folder first.
struct ContentLocation {
    std::filesystem::path catalogFile;
    std::vector<std::filesystem::path> roots;
};

class CatalogUpdateProvider {
public:
    virtual ~CatalogUpdateProvider() = default;
    // True when every answer comes from local files (no remote to ask): the work then runs on the
    // main thread and completes in the next frame, so a fixed-delta run stays deterministic.
    virtual bool IsLocal() const { return false; }

    // Main thread, once when the asset system initialises: the content to use, `shipped` unless
    // an update accepted earlier is still valid.
    virtual ContentLocation ActiveContent(const ContentLocation& shipped) = 0;

    // On the asset system's worker thread, one call at a time.
    // Names of the catalogs with a newer version; empty when there is nothing to do.
    virtual Outcome<std::vector<std::string>> CheckForUpdates() = 0;
    virtual Outcome<std::vector<ResourceLocator>> UpdateCatalogs(const std::vector<std::string>& names) = 0;
    // Bytes still to download for the keys.
    virtual Outcome<int64_t> DownloadSize(const std::vector<std::string>& keys) = 0;
    // `progress(fraction)` returns false when the operation was released: stop early.
    virtual Outcome<void> Download(const std::vector<std::string>& keys,
                                   const std::function<bool(float)>& progress) = 0;

    // Main thread. Switches to the staged update (everything verified) and returns its location.
    virtual Outcome<ContentLocation> Commit() = 0;
    virtual void Discard() = 0;
};

}  // namespace horde::engine
