/*
 * Keeps typed key-value pairs in a SQLite table and mirrors them in a map. Opening prepares the
 * file, connects and loads the rows into the map; after that, reads are answered from the map
 * alone. Writes and deletes go to the database first and touch the map only once SQLite reports
 * success, so a failed change leaves the old value readable. The public calls that use the map or
 * the connection take the mutex themselves, while the private helpers Find and Exec rely on their
 * caller for it.
 */
#include "engine/prefs/PrefsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <system_error>

#include "engine/core/Debug.h"

namespace horde::engine {

namespace {

constexpr const char* kFileName = "prefs.sqlite3";

// One prepared statement for the span of one call.
class Statement {
public:
    // A failed prepare leaves the statement null, which sqlite3_finalize accepts, so the
    // destructor needs no check. Callers test ok() before they bind or step.
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return stmt_; }
    void BindText(int i, std::string_view s) {
        // The length is passed because a string_view need not end in a zero byte. SQLITE_TRANSIENT
        // makes SQLite take its own copy, so the text may go away before the step.
        sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(stmt_); }
    // sqlite3_reset makes the statement ready to run again but keeps its bound values, hence the
    // separate clearing.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// The text is fetched before its byte count, since fetching may convert the column and change its
// size. Using the count keeps zero bytes inside the text; a NULL column becomes an empty string.
std::string ColumnText(sqlite3_stmt* s, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, col))) : std::string();
}

void LogSqlError(sqlite3* db, std::string_view what) {
    Debug::LogError(std::string("[Prefs] ") + std::string(what) + ": " + sqlite3_errmsg(db));
}

// Creates the file owner-only before SQLite sees it, and tightens an existing one: SQLite gives
// its journal and write-ahead files the mode of the main file.
bool PrepareFile(const std::filesystem::path& file, std::string* error) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot open " + file.string() + ": " + std::system_category().message(errno);
        return false;
    }
    // The mode given to open applies only to a file it creates, so this call is what restricts a
    // file that already existed.
    bool ok = ::fchmod(fd, 0600) == 0;
    // The message is built before close, which could overwrite errno.
    if (!ok) *error = "cannot restrict " + file.string() + ": " + std::system_category().message(errno);
    ::close(fd);
    return ok;
}

}  // namespace

std::filesystem::path PrefsStore::FileIn(const std::filesystem::path& dataFolder) { return dataFolder / kFileName; }

PrefsStore::PrefsStore(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}

PrefsStore::~PrefsStore() { sqlite3_close_v2(db_); }

PrefsOpenResult PrefsStore::OpenFolder(const std::filesystem::path& dataFolder) {
    std::error_code ec;
    if (!std::filesystem::exists(dataFolder, ec)) {
        std::filesystem::create_directories(dataFolder, ec);
        if (ec) return {nullptr, "cannot create " + dataFolder.string() + ": " + ec.message()};
        std::filesystem::permissions(dataFolder, std::filesystem::perms::owner_all, ec);
    }
    return OpenFile(FileIn(dataFolder));
}

PrefsOpenResult PrefsStore::OpenFile(const std::filesystem::path& file) {
    std::string error;
    if (!PrepareFile(file, &error)) return {nullptr, error};
    sqlite3* db = nullptr;
    // There is no create flag because PrepareFile has already made the file; SQLite treats an
    // empty file as a new, empty database.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = std::string("cannot open ") + file.string() + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite can hand back a connection even when the open fails. It has to be closed, and
        // only after its error text has been copied.
        sqlite3_close_v2(db);
        return {nullptr, error};
    }
    std::unique_ptr<PrefsStore> store(new PrefsStore(db, file));
    // On failure the local store is destroyed on return, which closes the connection.
    if (!store->Load(&error)) return {nullptr, file.string() + ": " + error};
    return {std::move(store), {}};
}

std::unique_ptr<PrefsStore> PrefsStore::OpenInMemory() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // The empty path marks a store in memory: Load then skips the write-ahead log and Save has
    // nothing to do.
    std::unique_ptr<PrefsStore> store(new PrefsStore(db, {}));
    std::string error;
    if (!store->Load(&error)) Debug::LogError("[Prefs] " + error);
    return store;
}

// Frees SQLite's own message copy, as callers read the error from the connection with
// sqlite3_errmsg. They must do so before running another statement on it.
bool PrefsStore::Exec(const char* sql) const {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Runs before the store is handed to anyone, so it takes no lock. The busy timeout comes first so
// that the following statements wait up to two seconds for another connection's lock, and the
// chain stops at the first failure so that the error read below belongs to it.
bool PrefsStore::Load(std::string* error) {
    // A write-ahead log makes each commit one sequential append; FULL syncs it at every commit.
    bool ok = Exec("PRAGMA busy_timeout = 2000") && (path_.empty() || Exec("PRAGMA journal_mode = WAL")) &&
              Exec("PRAGMA synchronous = FULL") &&
              Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
    if (!ok) {
        *error = sqlite3_errmsg(db_);
        return false;
    }
    Statement select(db_, "SELECT key, type, value FROM prefs");
    if (!select.ok()) {
        *error = sqlite3_errmsg(db_);
        return false;
    }
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        std::string key = ColumnText(select.get(), 0);
        switch (static_cast<PrefType>(sqlite3_column_int(select.get(), 1))) {
            case PrefType::String: cache_[key] = ColumnText(select.get(), 2); break;
            case PrefType::Int: {
                int64_t v = sqlite3_column_int64(select.get(), 2);
                // A stored integer outside the 32-bit range is left out of the cache instead of
                // being cut down: 3000000000 exceeds 2147483647, so GetInt returns the caller's
                // default for that key.
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                    cache_[key] = static_cast<int32_t>(v);
                break;
            }
            case PrefType::Float:
                // SQLite keeps NaN as NULL.
                cache_[key] = sqlite3_column_type(select.get(), 2) == SQLITE_NULL
                                  ? std::numeric_limits<float>::quiet_NaN()
                                  : static_cast<float>(sqlite3_column_double(select.get(), 2));
                break;
            default: break;  // a row of a type this build does not know stays untouched
        }
    }
    // The loop ends on anything that is not a row. Only SQLITE_DONE means the whole table was
    // read; any other code fails the load, so a partly filled cache is not used.
    if (rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool PrefsStore::Write(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    Statement upsert(db_, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    if (!upsert.ok()) {
        LogSqlError(db_, "prepare write");
        return false;
    }
    upsert.BindText(1, key);
    // The variant's index is stored as the type, so the order of alternatives in Value must match
    // the PrefType numbers: an int32_t is alternative 1 and is read back as PrefType::Int.
    // Reordering either one would misread existing files.
    sqlite3_bind_int(upsert.get(), 2, static_cast<int>(value.index()));
    if (const auto* s = std::get_if<std::string>(&value)) {
        upsert.BindText(3, *s);
    } else if (const auto* i = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int(upsert.get(), 3, *i);
    } else {
        float f = std::get<float>(value);
        if (std::isnan(f)) sqlite3_bind_null(upsert.get(), 3);
        else sqlite3_bind_double(upsert.get(), 3, f);
    }
    // A single statement outside BEGIN is one transaction, committed (and synced) before step returns.
    if (upsert.Step() != SQLITE_DONE) {
        LogSqlError(db_, "write '" + std::string(key) + "'");
        return false;
    }
    // The transparent hash lets the lookup use the string_view directly, so a key string is built
    // only for a new entry.
    auto it = cache_.find(key);
    if (it != cache_.end()) it->second = std::move(value);
    else cache_.emplace(std::string(key), std::move(value));
    return true;
}

bool PrefsStore::SetString(std::string_view key, std::string_view value) { return Write(key, std::string(value)); }
bool PrefsStore::SetInt(std::string_view key, int32_t value) { return Write(key, value); }
bool PrefsStore::SetFloat(std::string_view key, float value) { return Write(key, value); }

// Returns null both for a missing key and for a value of another type, which is how the getters
// fall back to their default. The pointer refers into the cache, so the caller must hold the mutex
// until it has copied the value.
template <typename T>
const T* PrefsStore::Find(std::string_view key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : std::get_if<T>(&it->second);
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = Find<int32_t>(key);
    return v ? *v : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto* v = Find<float>(key);
    return v ? *v : defaultValue;
}

bool PrefsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return cache_.find(key) != cache_.end();
}

// Deleting a key that does not exist succeeds: the statement matches no row and still finishes
// with SQLITE_DONE.
bool PrefsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    Statement del(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!del.ok()) {
        LogSqlError(db_, "prepare delete");
        return false;
    }
    del.BindText(1, key);
    if (del.Step() != SQLITE_DONE) {
        LogSqlError(db_, "delete '" + std::string(key) + "'");
        return false;
    }
    if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
    return true;
}

bool PrefsStore::DeleteAll(std::span<const std::string_view> keep) {
    std::lock_guard lock(mutex_);
    // The keys are copied so that the cache can stay unchanged until the commit. Names in `keep`
    // that are not stored have no effect.
    std::vector<std::string> doomed;
    for (const auto& [key, value] : cache_) {
        bool kept = false;
        for (std::string_view k : keep) kept = kept || k == key;
        if (!kept) doomed.push_back(key);
    }
    // IMMEDIATE takes the write lock at once, so a database locked elsewhere fails here, before
    // any row is deleted.
    if (!Exec("BEGIN IMMEDIATE")) {
        LogSqlError(db_, "begin delete all");
        return false;
    }
    Statement del(db_, "DELETE FROM prefs WHERE key = ?1");
    bool ok = del.ok();
    for (size_t i = 0; ok && i < doomed.size(); ++i) {
        del.BindText(1, doomed[i]);
        ok = del.Step() == SQLITE_DONE;
        del.Reset();
    }
    // A failed delete skips the commit. The error is logged before the rollback, which would
    // replace the connection's message.
    if (!ok || !Exec("COMMIT")) {
        LogSqlError(db_, "delete all");
        Exec("ROLLBACK");
        return false;
    }
    for (const auto& key : doomed) cache_.erase(key);
    return true;
}

bool PrefsStore::Save() {
    std::lock_guard lock(mutex_);
    if (path_.empty()) return true;
    // A passive checkpoint copies what it can without waiting for readers or writers. Busy counts
    // as success because the commits already sit in the log and a later checkpoint can move them.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return rc == SQLITE_OK || rc == SQLITE_BUSY;
}

std::vector<std::string> PrefsStore::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(cache_.size());
    for (const auto& [key, value] : cache_) keys.push_back(key);
    return keys;
}

}  // namespace horde::engine
