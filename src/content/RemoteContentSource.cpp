/*
 * Reads remote content from a folder and chooses the kind of source for a location. Open hands
 * http and https locations to the web source and takes any other string as a folder. The folder's
 * Fetch checks the path, then the size on disk, and only then reads the whole file, so one over
 * the limit is refused unread.
 */
#include "content/RemoteContentSource.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/ContentCatalog.h"

namespace horde::content {

namespace {

class FolderRemoteContent final : public RemoteContentSource {
public:
    explicit FolderRemoteContent(std::string folder) : folder_(std::move(folder)) {}

    Outcome<std::string> Fetch(std::string_view relativePath, int64_t maxBytes, const Progress& progress) override {
        if (!engine::IsSafeContentPath(relativePath))
            return Failure{"'" + std::string(relativePath) + "' is not a path inside the remote content"};
        std::filesystem::path p = std::filesystem::path(folder_) / std::string(relativePath);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) return Failure{"'" + p.string() + "' is missing"};
        auto size = std::filesystem::file_size(p, ec);
        if (ec) return Failure{"cannot read '" + p.string() + "'"};
        if (maxBytes >= 0 && size > static_cast<uint64_t>(maxBytes))
            return Failure{"'" + p.string() + "' is larger than " + std::to_string(maxBytes) + " bytes"};
        std::ifstream in(p, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened leaves the stream failed without end-of-file.
        if (!in && !in.eof()) return Failure{"cannot read '" + p.string() + "'"};
        // Called once, after the whole file is read; a false result drops the bytes and fails the
        // fetch.
        if (progress && !progress(static_cast<int64_t>(bytes.size()))) return Failure{"the download was stopped"};
        return bytes;
    }
    const std::string& Describe() const override { return folder_; }

private:
    std::string folder_;
};

}  // namespace

std::unique_ptr<RemoteContentSource> OpenFolderRemoteContent(const std::string& folder) {
    return std::make_unique<FolderRemoteContent>(folder);
}

std::unique_ptr<RemoteContentSource> RemoteContentSource::Open(const std::string& location) {
    if (location.rfind("http://", 0) == 0 || location.rfind("https://", 0) == 0) return OpenHttpRemoteContent(location);
    return OpenFolderRemoteContent(location);
}

}  // namespace horde::content
