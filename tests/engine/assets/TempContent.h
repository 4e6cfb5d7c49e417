/*
 * Keeps a catalog in memory as JSON while entries are added, writing each entry's file to disk at
 * once but the catalog itself only on Write. Call Write after the last change and before anything
 * reads the folder.
 */
#pragma once
// A content folder written by a test: files plus a catalog, under a temporary directory that is
// removed with the object.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace horde::test {

// Cannot be copied, because each destructor removes the directory and a copy would take it away
// from the other.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "assets") {
        static std::atomic<int> counter{0};
        // The process id separates test programs running side by side and the counter separates
        // objects within one, as in "horde-assets-4242-0" and "horde-assets-4242-1".
        path_ = std::filesystem::temp_directory_path() /
                ("horde-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A process id can be reused, so remains of an earlier run may be in the way.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // Passing an error code keeps a failed removal from throwing out of the destructor, which
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns an empty string if the file cannot be opened.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TempContent {
public:
    explicit TempContent(const std::string& tag = "content") : dir_(tag) {}

    // Adds an entry and writes its file (unless `bytes` is null: a catalogued file that is missing).
    TempContent& Add(const std::string& address, const std::string& file, const std::string& type,
                     const char* bytes, std::vector<std::string> labels = {},
                     nlohmann::json props = nlohmann::json::object()) {
        nlohmann::json e = {{"address", address}, {"file", file}, {"type", type}, {"labels", labels}};
        if (!props.empty()) e["props"] = props;
        catalog_["assets"].push_back(e);
        // An absolute path would replace the folder in this join and ".." would climb out of it,
        // so entries with such paths need null bytes.
        if (bytes) WriteFile(dir_.path() / file, bytes);
        return *this;
    }
    TempContent& Write() {
        WriteFile(dir_.path() / "catalog.json", catalog_.dump(2));
        return *this;
    }
    // Edits made through this reference reach the disk with the next Write.
    nlohmann::json& catalog() { return catalog_; }
    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    TempDir dir_;
    nlohmann::json catalog_ = {{"version", "1"}, {"assets", nlohmann::json::array()}};
};

}  // namespace horde::test
