#pragma once
// The remote side of content updates: a folder or an http(s) server holding a signed catalog and
// the catalogued files. Fetches only paths that stay below the remote root and never more bytes
// than asked for. Used from the asset system's worker thread; one fetch at a time per source.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Outcome.h"

namespace horde::content {

using engine::Failure;
using engine::Outcome;

class RemoteContentSource {
public:
    // Bytes received so far; returning false stops the fetch.
    using Progress = std::function<bool(int64_t received)>;

    virtual ~RemoteContentSource() = default;
    // The bytes of `relativePath` below the root; fails when it is missing, unreachable, not a
    // safe content path, or longer than `maxBytes`.
    virtual Outcome<std::string> Fetch(std::string_view relativePath, int64_t maxBytes,
                                       const Progress& progress = nullptr) = 0;
    // The location, for log lines.
    virtual const std::string& Describe() const = 0;

    // An "http://" or "https://" location is a web server (libcurl, peers and host names
    // verified); anything else a folder path.
    static std::unique_ptr<RemoteContentSource> Open(const std::string& location);
};

std::unique_ptr<RemoteContentSource> OpenFolderRemoteContent(const std::string& folder);
std::unique_ptr<RemoteContentSource> OpenHttpRemoteContent(const std::string& baseUrl);

}  // namespace horde::content
