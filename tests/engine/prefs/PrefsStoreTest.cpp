/*
 * Checks that preferences are kept by type, reach the disk when a write returns, and sit in files
 * only their owner can read. Most tests open a store in a temporary folder, write, close it and
 * open the folder again, so that the values compared come from the file and not from memory. The
 * last test turns to Prefs, which holds one current store for the whole process and therefore has
 * to be put back afterwards.
 */
#include "engine/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/prefs/Prefs.h"

using namespace horde::engine;
namespace fs = std::filesystem;

namespace {

// Declare it before any store opened inside it: locals are destroyed in reverse order, so the
// store closes before the folder is removed.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp writes the final name over the X characters, so it needs a writable array and
        // not a literal.
        char tmpl[] = "/tmp/horde-prefs-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempFolder() {
        // The overload taking an error code keeps a failed cleanup from throwing out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::unique_ptr<PrefsStore> Open(const fs::path& folder) {
    auto opened = PrefsStore::OpenFolder(folder);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_TRUE(opened) << opened.error;
    return std::move(opened.store);
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    // Gives 0 when the file is missing, which matches none of the modes expected below.
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

}  // namespace

TEST(PrefsStore, ValuesSurviveReopen) {
    TempFolder dir;
    // The quote would end a string literal if text were spliced into the SQL, so this is written
    // both as a key and as a value.
    const std::string hostile = "x'); DROP TABLE prefs; --";
    {
        auto store = Open(dir.path);
        EXPECT_TRUE(store->SetString("name", "勇者"));
        EXPECT_TRUE(store->SetString(hostile, hostile));
        EXPECT_TRUE(store->SetString("empty", ""));
        EXPECT_TRUE(store->SetInt("min", std::numeric_limits<int32_t>::min()));
        EXPECT_TRUE(store->SetInt("max", std::numeric_limits<int32_t>::max()));
        EXPECT_TRUE(store->SetFloat("rate", 1.1010101f));
        // SQLite stores a bound NaN as NULL, so this value does not come back as NaN by itself.
        EXPECT_TRUE(store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
        EXPECT_TRUE(store->SetFloat("inf", -std::numeric_limits<float>::infinity()));
        EXPECT_TRUE(store->SetInt("retyped", 5));
        EXPECT_TRUE(store->SetString("retyped", "now text"));
    }
    auto store = Open(dir.path);
    EXPECT_EQ(store->GetString("name"), "勇者");
    EXPECT_EQ(store->GetString(hostile), hostile);
    EXPECT_TRUE(store->HasKey("empty"));
    // An empty string is a stored value, so the default must not take its place.
    EXPECT_EQ(store->GetString("empty", "d"), "");
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->GetFloat("rate"), 1.1010101f);
    EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
    EXPECT_EQ(store->GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetString("retyped"), "now text");
    // Ten writes but nine keys: writing "retyped" as a string replaced the integer instead of
    // adding a second entry.
    EXPECT_EQ(store->Keys().size(), 9u);
}

TEST(PrefsStore, ReadingAnotherTypeOrAMissingKeyGivesTheDefault) {
    auto store = PrefsStore::OpenInMemory();
    store->SetString("s", "12");
    store->SetInt("i", 12);
    store->SetFloat("f", 1.5f);
    // Nothing is converted on reading: the text "12" is no integer, and the integer 12 is no
    // float.
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetFloat("i", -1), -1);
    EXPECT_EQ(store->GetString("f", "d"), "d");
    EXPECT_EQ(store->GetInt("missing", 7), 7);
    EXPECT_FALSE(store->HasKey("missing"));
}

TEST(PrefsStore, DeleteAllKeepsTheNamedKeysOnDisk) {
    TempFolder dir;
    {
        auto store = Open(dir.path);
        store->SetString("KZ_PURCHASE_KEY", "order");
        store->SetInt("a", 1);
        store->SetFloat("b", 2);
        std::string_view keep[] = {"KZ_PURCHASE_KEY"};
        EXPECT_TRUE(store->DeleteAll(keep));
        EXPECT_FALSE(store->HasKey("a"));
        // Deleting a key that does not exist counts as success.
        EXPECT_TRUE(store->DeleteKey("nothing-there"));
    }
    auto store = Open(dir.path);
    EXPECT_EQ(store->Keys(), std::vector<std::string>{"KZ_PURCHASE_KEY"});
    EXPECT_TRUE(store->DeleteKey("KZ_PURCHASE_KEY"));
    // Opens a second store while the first is still open, so the deletion must already be visible
    // outside the store that made it.
    EXPECT_FALSE(Open(dir.path)->HasKey("KZ_PURCHASE_KEY"));
}

// The child dies the hard way as soon as the write returns: no destructor, no close, no checkpoint.
TEST(PrefsStore, AWriteThatReturnedSurvivesACrash) {
    TempFolder dir;
    // This temporary store closes at the end of the statement. A SQLite connection must not be
    // carried across a fork.
    Open(dir.path)->SetString("before", "1");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto opened = PrefsStore::OpenFolder(dir.path);
        bool ok = opened && opened.store->SetString("KZ_PURCHASE_KEY", "googleplay|#|A1") &&
                  opened.store->SetInt("count", 3);
        // The child kills itself only after both writes succeeded. A failed write falls through to
        // a normal exit, which the parent tells apart with WIFSIGNALED.
        if (ok) ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed to write";
    auto store = Open(dir.path);
    EXPECT_EQ(store->GetString("KZ_PURCHASE_KEY"), "googleplay|#|A1");
    EXPECT_EQ(store->GetInt("count"), 3);
    EXPECT_EQ(store->GetString("before"), "1");
}

TEST(PrefsStore, FilesAreOwnerOnlyWhateverTheUmask) {
    TempFolder dir;
    // With the umask at 0 nothing is masked off, so the narrow modes below must come from the
    // store itself.
    mode_t old = ::umask(0);
    {
        std::ofstream(PrefsStore::FileIn(dir.path)).flush();  // an existing, world-readable empty file
        ::chmod(PrefsStore::FileIn(dir.path).c_str(), 0666);
        auto store = Open(dir.path);
        store->SetString("k", "v");
        EXPECT_EQ(ModeOf(store->path()), 0600u);
        // SQLite names its write-ahead log after the database file. It holds recent writes too, so
        // it needs the same mode, and it is checked while the store is open.
        fs::path wal = store->path();
        wal += "-wal";
        EXPECT_TRUE(fs::exists(wal));
        EXPECT_EQ(ModeOf(wal), 0600u);
    }
    TempFolder dir2;
    fs::path nested = dir2.path / "data" / "inner";
    auto store = Open(nested);
    EXPECT_EQ(ModeOf(store->path()), 0600u);
    EXPECT_EQ(ModeOf(nested), 0700u);
    ::umask(old);
}

TEST(PrefsStore, AFileThatIsNoStoreIsReportedAndLeftAlone) {
    TempFolder dir;
    const std::string junk(4096, 'j');
    std::ofstream(PrefsStore::FileIn(dir.path), std::ios::binary) << junk;
    auto opened = PrefsStore::OpenFolder(dir.path);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find("prefs.sqlite3"), std::string::npos);
    std::ifstream in(PrefsStore::FileIn(dir.path), std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), {});
    // A failed open must not start the file afresh, so its bytes are compared with what was
    // written.
    EXPECT_EQ(back, junk);
}

TEST(PrefsStore, WritersOnSeveralThreads) {
    TempFolder dir;
    auto store = Open(dir.path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) store->SetInt("t" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& th : threads) th.join();
    // Closing first means that the count below is read back from the file.
    store.reset();
    EXPECT_EQ(Open(dir.path)->Keys().size(), 100u);
}

TEST(Prefs, OpeningTheDataFolderReplacesTheStoreInMemory) {
    Prefs::Install(nullptr);
    LogCapture log;
    Prefs::Current()->SetInt("k", 4);
    EXPECT_EQ(Prefs::Current()->GetInt("k"), 4);
    EXPECT_EQ(log.Lines().size(), 0u);  // Install(nullptr) put a memory store in place already

    TempFolder dir;
    EXPECT_TRUE(Prefs::OpenInFolder(dir.path));
    EXPECT_EQ(Prefs::Current()->path(), PrefsStore::FileIn(dir.path));
    // Switching to the store on disk does not carry over what was held in memory.
    EXPECT_FALSE(Prefs::Current()->HasKey("k"));
    // Runs before the folder is removed, so that the process-wide store no longer points into it.
    Prefs::Install(nullptr);
}
