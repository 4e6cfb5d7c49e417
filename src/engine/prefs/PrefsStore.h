#pragma once
// The key-value preference store: text, 32-bit integer and 32-bit float values by key, kept in one
// SQLite file in the application's data folder.
//
// Every write is its own committed transaction and has reached the file when the call returns, so
// a crash right after a write never loses it. The file (and SQLite's side files, which take its
// mode) is readable by the owner only. A key holds one value of one type; reading it as another
// type gives the caller's default, as reading a missing key does.
//
// Safe from any thread: one lock guards the connection and the read cache.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;

namespace horde::engine {

enum class PrefType : int { String = 0, Int = 1, Float = 2 };

struct PrefsOpenResult;

class PrefsStore {
public:
    // The store's file inside a data folder.
    static std::filesystem::path FileIn(const std::filesystem::path& dataFolder);

    // Opens the store in `dataFolder` (created, owner-only, when missing), or a store file at an
    // explicit path. A file that is no store (or cannot be opened) is an error, never replaced.
    static PrefsOpenResult OpenFolder(const std::filesystem::path& dataFolder);
    static PrefsOpenResult OpenFile(const std::filesystem::path& file);
    // A store that lives in memory only (tests, or when no data folder could be opened).
    static std::unique_ptr<PrefsStore> OpenInMemory();

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Writes return false when the value could not be made durable (the error is logged); the
    // value read back is then what the file holds.
    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    // Deletes every key except those in `keep`, in one transaction.
    bool DeleteAll(std::span<const std::string_view> keep = {});
    // Every write is already on disk; this folds SQLite's write-ahead log back into the file.
    bool Save();

    std::vector<std::string> Keys() const;
    const std::filesystem::path& path() const { return path_; }

private:
    using Value = std::variant<std::string, int32_t, float>;
    PrefsStore(sqlite3* db, std::filesystem::path path);
    bool Write(std::string_view key, Value value);
    bool Exec(const char* sql) const;
    bool Load(std::string* error);
    template <typename T>
    const T* Find(std::string_view key) const;

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    mutable std::mutex mutex_;
    sqlite3* db_;
    std::filesystem::path path_;  // empty for a store in memory
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> cache_;
};

struct PrefsOpenResult {
    std::unique_ptr<PrefsStore> store;  // null on failure
    std::string error;                  // empty on success
    explicit operator bool() const { return store != nullptr; }
};

}  // namespace horde::engine
