/*
 * Keeps downloaded content in a HotUpdate folder and decides at start whether it replaces the
 * shipped content. ActiveContent has to run first, as it sets the folders and catalog hashes that
 * later steps compare against. An update then passes through CheckForUpdates, UpdateCatalogs,
 * Download and Commit: the signed catalog is verified, matching local files are copied to a
 * staging folder, the others are fetched and hashed, and the folder is renamed into place. The
 * "current" file names the accepted folder, and remoteCatalog_, files_ and staged_ carry the state
 * between the steps.
 */
#include "content/RemoteContentUpdater.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

#include "content/ContentUpdateCrypto.h"
#include "content/ContentUpdateSigning.h"
#include "foundation/Log.h"

namespace horde::content {

namespace fs = std::filesystem;
using GameFramework::Log;

namespace {

// 16 << 20 is 16777216 bytes, or 16 MiB. It bounds what is held in memory before the signature can
// be checked.
constexpr int64_t kMaxCatalogBytes = 16 << 20;
constexpr int64_t kMaxSignatureBytes = 1024;
// CheckForUpdates returns this name, and UpdateCatalogs requires it among the names it is given.
constexpr const char* kRemoteCatalogName = "remote";

std::optional<std::string> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// An error from create_directories is not looked at, since opening the file then fails and the
// stream reports it. The flush comes before the test so that a failed write of buffered bytes is
// seen.
bool WriteAll(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

// Written aside and renamed over, so a reader sees the old file or the new one, never half.
bool ReplaceAtomically(const fs::path& p, std::string_view bytes) {
    // The temporary file sits beside the target, so the rename stays within one folder.
    fs::path tmp = p;
    tmp += ".tmp";
    if (!WriteAll(tmp, bytes)) return false;
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

// Accepts "v-" and 16 lower-case hex digits, 2 + 16 = 18 characters, the form Commit builds. The
// name read from "current" is joined to a path and folders with such names are deleted, so text
// like "../x" must not pass.
bool IsUpdateFolderName(std::string_view name) {
    return name.size() == 18 && name.substr(0, 2) == "v-" &&
           std::all_of(name.begin() + 2, name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

}  // namespace

RemoteContentUpdater::RemoteContentUpdater(ContentUpdateSettings settings, std::unique_ptr<RemoteContentSource> source)
    : settings_(std::move(settings)), source_(std::move(source)) {
    // A source passed in wins over the configured remote. With neither, source_ stays null and
    // CheckForUpdates reports no updates.
    if (!source_ && !settings_.remote.empty()) source_ = RemoteContentSource::Open(settings_.remote);
}

fs::path RemoteContentUpdater::Root() const { return settings_.dataFolder / "HotUpdate"; }

engine::ContentLocation RemoteContentUpdater::ActiveContent(const engine::ContentLocation& shipped) {
    shippedRoot_ = !settings_.localContent.empty() ? settings_.localContent
                   : shipped.roots.empty()         ? shipped.catalogFile.parent_path()
                                                   : shipped.roots.front();
    if (auto bytes = ReadAll(shipped.catalogFile)) shippedCatalogSha_ = Sha256Hex(*bytes);
    // The shipped state is set first, so each early return below leaves the fields in step with
    // the shipped location it returns.
    activeCatalogSha_ = shippedCatalogSha_;
    activeDir_.clear();
    if (settings_.dataFolder.empty()) return shipped;

    std::error_code ec;
    fs::remove_all(Root() / "staging", ec);  // left by a run that stopped mid-update
    auto current = ReadAll(Root() / "current");
    if (!current) return shipped;
    // The first line is the update's folder name, the second the hash of the shipped catalog at
    // the time of Commit. Without a line break the whole text is the name and the base is empty.
    std::string name = Trimmed(current->substr(0, current->find('\n')));
    std::string base = current->find('\n') == std::string::npos ? std::string()
                                                                   : Trimmed(current->substr(current->find('\n') + 1));
    if (!IsUpdateFolderName(name)) {
        Log::Error("content update: the accepted update is unreadable; using the shipped content");
        return shipped;
    }
    // An update belongs to the shipped catalog it was accepted over. Once that catalog changes,
    // keeping the update would hide the newly shipped content behind an older download.
    if (base != shippedCatalogSha_) {
        Log::Info("content update: the shipped content changed since the last update; using it");
        fs::remove(Root() / "current", ec);
        name.clear();  // its folder goes below
    }
    fs::path dir = Root() / name;
    for (const auto& entry : fs::directory_iterator(Root(), ec)) {  // folders of earlier updates
        std::string other = entry.path().filename().string();
        // Only names in update form are removed, so "current" itself stays. With the name cleared
        // above every update folder goes, otherwise all but the accepted one.
        if (IsUpdateFolderName(other) && other != name) fs::remove_all(entry.path(), ec);
    }
    if (name.empty()) return shipped;
    if (settings_.publicKey.empty()) {
        Log::Warning("content update: no public key is configured, the downloaded content is not used");
        return shipped;
    }
    auto catalog = ReadAll(dir / engine::kCatalogFileName);
    auto signature = ReadAll(dir / kCatalogSignatureFileName);
    // Verified again at each start, since the files may have changed on disk after Commit. It
    // comes before Parse, so a catalog that fails the check is never parsed.
    Outcome<void> verified = catalog && signature ? VerifyEd25519(settings_.publicKey, *catalog, *signature)
                                                  : Outcome<void>(Failure{"its catalog is missing"});
    if (!verified) {
        Log::Error("content update: the downloaded content is not trusted ({0}); using the shipped content",
                   verified.error());
        return shipped;
    }
    Outcome<engine::ContentCatalog> parsed = engine::ContentCatalog::Parse(*catalog);
    if (!parsed) {
        Log::Error("content update: the downloaded catalog is malformed ({0}); using the shipped content", parsed.error());
        return shipped;
    }
    // Every file against the signed catalog's hash, before any script reads one: a file edited in
    // the data folder keeps its size as easily as not.
    std::set<std::string> checked;
    for (const auto& e : parsed.value().entries()) {
        // Several entries can share one file, which is then hashed once.
        if (!checked.insert(e.file).second) continue;
        auto size = fs::file_size(dir / e.file, ec);
        std::optional<std::string> bytes;
        // The cheap size test comes first and spares reading a file that cannot match.
        if (!ec && static_cast<int64_t>(size) == e.size) bytes = ReadAll(dir / e.file);
        if (!bytes || e.sha256.empty() || Sha256Hex(*bytes) != e.sha256) {
            Log::Error("content update: the downloaded file '{0}' is damaged; using the shipped content", e.file);
            return shipped;
        }
    }
    // Set only after every file has passed, so UpdateCatalogs copies from this folder only when it
    // is the content in use.
    activeDir_ = dir;
    activeCatalogSha_ = Sha256Hex(*catalog);
    return engine::ContentLocation{dir / engine::kCatalogFileName, {dir}};
}

Outcome<std::vector<std::string>> RemoteContentUpdater::CheckForUpdates() {
    // Cleared up front, so that after a failed check, or one that finds nothing new,
    // UpdateCatalogs has no catalog to stage.
    remoteCatalog_.clear();
    remoteSignature_.clear();
    if (!source_) return std::vector<std::string>{};
    if (settings_.publicKey.empty())
        return Failure{"no public key is configured for the remote '" + source_->Describe() + "'"};
    if (settings_.dataFolder.empty()) return Failure{"no data folder is configured to keep downloaded content"};
    Outcome<std::string> catalog = source_->Fetch(engine::kCatalogFileName, kMaxCatalogBytes);
    if (!catalog) return Failure{"cannot fetch the remote catalog: " + catalog.error()};
    Outcome<std::string> signature = source_->Fetch(kCatalogSignatureFileName, kMaxSignatureBytes);
    if (!signature) return Failure{"cannot fetch the remote catalog's signature: " + signature.error()};
    Outcome<void> verified = VerifyEd25519(settings_.publicKey, catalog.value(), signature.value());
    if (!verified)
        return Failure{"the remote catalog of '" + source_->Describe() + "' is rejected: " + verified.error()};
    // The same hash as the active catalog means the same content, so there is nothing to offer.
    if (Sha256Hex(catalog.value()) == activeCatalogSha_) return std::vector<std::string>{};
    // Kept as the exact bytes received, because the signature covers them and ActiveContent
    // verifies it again on the staged copies.
    remoteCatalog_ = std::move(catalog).value();
    remoteSignature_ = std::move(signature).value();
    return std::vector<std::string>{kRemoteCatalogName};
}

// The new catalog's size and hash decide, not where the file comes from. The bytes written are the
// ones that were hashed, so the source is not read a second time; false leaves the file to
// Download.
bool RemoteContentUpdater::CopyIfMatching(const fs::path& from, const StagedFile& f) {
    std::error_code ec;
    auto size = fs::file_size(from, ec);
    if (ec || static_cast<int64_t>(size) != f.size) return false;
    auto bytes = ReadAll(from);
    if (!bytes || Sha256Hex(*bytes) != f.sha256) return false;
    return WriteAll(Root() / "staging" / f.file, *bytes);
}

Outcome<std::vector<engine::ResourceLocator>> RemoteContentUpdater::UpdateCatalogs(const std::vector<std::string>& names) {
    // Clears the staging folder and the failure flag of an earlier attempt. The checked remote
    // catalog is not touched, so it can be staged again.
    Discard();
    if (remoteCatalog_.empty() || std::find(names.begin(), names.end(), kRemoteCatalogName) == names.end())
        return Failure{"no checked remote catalog to update"};
    Outcome<engine::ContentCatalog> parsed = engine::ContentCatalog::Parse(remoteCatalog_);
    if (!parsed) return Failure{"the remote catalog is malformed: " + parsed.error()};
    for (const auto& e : parsed.value().entries()) {
        if (e.sha256.empty() || e.size < 0)
            return Failure{"the remote catalog gives no hash and size for '" + e.address + "'"};
        // Addresses that live in one file share one record: entries "a" and "b" in "pack.bin" give
        // a single StagedFile, counted and fetched once. Differing hashes or sizes for that file
        // reject the catalog.
        auto same = std::find_if(files_.begin(), files_.end(), [&](const StagedFile& f) { return f.file == e.file; });
        if (same == files_.end()) files_.push_back({e.file, e.sha256, e.size, false});
        else if (same->sha256 != e.sha256 || same->size != e.size)
            return Failure{"the remote catalog gives two hashes for '" + e.file + "'"};
    }

    fs::path staging = Root() / "staging";
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) return Failure{"cannot make the staging folder '" + staging.string() + "': " + ec.message()};
    for (auto& f : files_) {
        // The active update is tried first, and the shipped folder only when that gives no match.
        f.present = (!activeDir_.empty() && CopyIfMatching(activeDir_ / f.file, f)) ||
                    (!shippedRoot_.empty() && CopyIfMatching(shippedRoot_ / f.file, f));
    }
    if (!WriteAll(staging / engine::kCatalogFileName, remoteCatalog_) ||
        !WriteAll(staging / kCatalogSignatureFileName, remoteSignature_))
        return Failure{"cannot write the staged catalog"};
    engine::ResourceLocator locator{kRemoteCatalogName, {}};
    for (const auto& e : parsed.value().entries()) locator.keys.push_back(e.address);
    // Set after the last step that can fail, so Download and Commit never work on a half-prepared
    // stage.
    staged_ = std::move(parsed).value();
    return std::vector<engine::ResourceLocator>{std::move(locator)};
}

// Needs staged_ to be set, which both callers check. The set removes files matched by several
// keys, and the returned pointers hold only as long as files_ is not changed.
std::vector<RemoteContentUpdater::StagedFile*> RemoteContentUpdater::FilesFor(const std::vector<std::string>& keys) {
    std::set<std::string> wanted;
    for (const auto& key : keys)
        for (const engine::CatalogEntry* e : staged_->Match(key)) wanted.insert(e->file);
    std::vector<StagedFile*> out;
    for (auto& f : files_)
        if (wanted.count(f.file)) out.push_back(&f);
    return out;
}

Outcome<int64_t> RemoteContentUpdater::DownloadSize(const std::vector<std::string>& keys) {
    if (!staged_) return Failure{"no content update is staged"};
    // Files already in staging cost nothing: with 100 and 60 bytes absent and 40 present, the
    // result is 160.
    int64_t total = 0;
    for (const StagedFile* f : FilesFor(keys))
        if (!f->present) total += f->size;
    return total;
}

Outcome<void> RemoteContentUpdater::Download(const std::vector<std::string>& keys,
                                             const std::function<bool(float)>& progress) {
    if (!staged_) return Failure{"no content update is staged"};
    if (!source_) return Failure{"no remote is configured"};
    std::vector<StagedFile*> todo;
    int64_t total = 0;
    for (StagedFile* f : FilesFor(keys))
        if (!f->present) {
            todo.push_back(f);
            total += f->size;
        }
    int64_t done = 0;
    for (StagedFile* f : todo) {
        // The catalog size is also the fetch limit, so a longer body is cut off early. The
        // fraction spans all files: with 100 of 160 bytes done and 30 received of the next file,
        // it is 130 / 160 = 0.8125. A total of zero reports 1 and avoids the division.
        Outcome<std::string> bytes = source_->Fetch(f->file, f->size, [&](int64_t received) {
            return !progress || progress(total > 0 ? static_cast<float>(done + received) / static_cast<float>(total) : 1.0f);
        });
        if (!bytes) {
            // Each failure in this loop, a stop through progress included, sets this flag. Only
            // Discard clears it, so Commit refuses until UpdateCatalogs stages the update again.
            stageFailed_ = true;
            return Failure{"cannot download '" + f->file + "': " + bytes.error()};
        }
        if (static_cast<int64_t>(bytes.value().size()) != f->size || Sha256Hex(bytes.value()) != f->sha256) {
            stageFailed_ = true;
            return Failure{"the downloaded file '" + f->file + "' does not match its catalog hash"};
        }
        fs::path target = Root() / "staging" / f->file;
        // Written under a ".part" name and renamed, so the final name appears only once the whole
        // file is written. In the condition below the rename runs first, and the value of ec then
        // decides.
        fs::path part = target;
        part += ".part";
        std::error_code ec;
        if (!WriteAll(part, bytes.value()) || (fs::rename(part, target, ec), ec)) {
            stageFailed_ = true;
            return Failure{"cannot store the downloaded file '" + f->file + "'"};
        }
        f->present = true;
        done += f->size;
        downloaded_ += f->size;
    }
    return {};
}

Outcome<engine::ContentLocation> RemoteContentUpdater::Commit() {
    if (!staged_) return Failure{"no content update is staged"};
    if (stageFailed_) return Failure{"the staged content update failed its checks"};
    fs::path staging = Root() / "staging";
    std::error_code ec;
    // Every file of the catalog must be there, even if Download was called for some keys only. The
    // hashes were checked on the way into staging, so here the size on disk is enough to notice a
    // file that has gone or been cut short.
    for (const auto& f : files_) {
        auto size = fs::file_size(staging / f.file, ec);
        if (!f.present || ec || static_cast<int64_t>(size) != f.size)
            return Failure{"the file '" + f.file + "' of the update was not downloaded"};
    }
    std::string sha = Sha256Hex(remoteCatalog_);
    // Named after the catalog's hash, so the same catalog always maps to the same folder.
    std::string name = "v-" + sha.substr(0, 16);
    fs::path dir = Root() / name;
    if (dir == activeDir_) return Failure{"the update is already in use"};
    // A folder of this name left from an earlier attempt would make the rename fail.
    fs::remove_all(dir, ec);
    // Moved before "current" is written, so the pointer never names a folder that is not yet
    // there. If the run stops in between, nothing refers to the new folder and ActiveContent
    // removes it at the next start.
    fs::rename(staging, dir, ec);
    if (ec) return Failure{"cannot move the update into place: " + ec.message()};
    // The switch itself: one rename of the pointer file.
    if (!ReplaceAtomically(Root() / "current", name + "\n" + shippedCatalogSha_ + "\n")) {
        fs::remove_all(dir, ec);
        return Failure{"cannot record the accepted update"};
    }
    // The previous update's folder goes at the next start: its files may still be read until the
    // asset system has switched.
    activeDir_ = dir;
    activeCatalogSha_ = sha;
    staged_.reset();
    files_.clear();
    remoteCatalog_.clear();
    remoteSignature_.clear();
    return engine::ContentLocation{dir / engine::kCatalogFileName, {dir}};
}

void RemoteContentUpdater::Discard() {
    std::error_code ec;
    // With an empty data folder Root() would be a relative path, and the removal would act on the
    // working directory.
    if (!settings_.dataFolder.empty()) fs::remove_all(Root() / "staging", ec);
    staged_.reset();
    files_.clear();
    stageFailed_ = false;
    downloaded_ = 0;
}

}  // namespace horde::content
