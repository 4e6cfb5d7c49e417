/*
 * Runs the start of the game's content against a remote folder or web server and checks which
 * texts the scripts begin with. BuildRemote signs a changed copy of the fixture, Folders gives a
 * test its own shipped, remote and data folders, and Boot performs one start and records the
 * events, the script texts and the log. An accepted update lives below HotUpdate in the data
 * folder, where the file current names it. When an update is refused, the shipped content stays in
 * use and the scripts start all the same.
 */
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "content/HttpFolderServer.h"
#include "content/UpdateRig.h"

using namespace horde;
using namespace horde::test;
using content::ContentUpdateSettings;

namespace {

const char* kShippedMain = "return 'shipped main'\n";
const char* kRemoteMain = "return 'remote main'\n";

// The fixture with a changed Main and a new Extra script, signed into `out`.
void BuildRemote(const fs::path& out, const content::ContentKeyPair& keys = TestKeys()) {
    TempDir source("remote-src");
    CopyTree(kFixture, source.path());
    WriteFile(source.path() / "Lua/Main.lua.txt", kRemoteMain);
    WriteFile(source.path() / "Lua/Extra.lua.txt", "return 'extra'\n");
    nlohmann::json catalog = nlohmann::json::parse(ReadFile(source.path() / "catalog.json"));
    // The catalog decides which assets exist, so the new script has to be listed here as well as
    // written. The entry has no hash or size, because signing fills them in.
    catalog["assets"].push_back({{"address", "Assets/GameAsset/Lua/Extra.lua.txt"},
                                 {"file", "Lua/Extra.lua.txt"},
                                 {"type", "text"},
                                 {"labels", {"kz-lua"}}});
    WriteFile(source.path() / "catalog.json", catalog.dump(2));
    // Signing comes last, as the signature covers the exact bytes of the catalog.
    auto signedContent = content::SignContentFolder(source.path(), keys.privateKeyPem, out);
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_TRUE(signedContent.ok()) << signedContent.error();
}

struct Folders {
    TempDir shipped{"shipped"}, remote{"remote"}, data{"data"};
    // The shipped folder begins as an unchanged copy of the fixture, while remote and data begin
    // empty.
    Folders() { CopyTree(kFixture, shipped.path()); }
    // The settings point to the same data folder for as long as the Folders object lives, so
    // several Boots in one test act as restarts of one installation.
    ContentUpdateSettings Settings() const {
        return {.remote = remote.path().string(), .publicKey = TestKeys().publicKeyPem, .dataFolder = data.path()};
    }
};

TEST(ContentUpdate, AcceptsASignedRemoteAndTheScriptsStartOnTheNewTexts) {
    Folders f;
    BuildRemote(f.remote.path());
    {
        // The block ends this run before the next one begins, so later starts know only what was
        // written to the data folder.
        Boot boot(f.Settings(), f.shipped.path());
        ASSERT_TRUE(boot.Run());
        // The change has to be announced before the scripts start, or they would begin with the
        // old texts.
        EXPECT_EQ(boot.events, (std::vector<std::string>{"changed", "start"}));
        EXPECT_EQ(boot.startedWith["Main.lua"], kRemoteMain);  // the preload before the update was dropped
        EXPECT_EQ(boot.startedWith["Extra.lua"], "return 'extra'\n");
        EXPECT_EQ(boot.Text(kMainAddress), kRemoteMain);
        EXPECT_EQ(boot.Text("Assets/GameAsset/Lua/Login/Login.lua.txt"), "return 'login'\n");
        EXPECT_TRUE(boot.hot.ContentChanged());
        EXPECT_TRUE(boot.log.Contains("content update: the remote content is in use"));
        EXPECT_FALSE(fs::exists(f.data.path() / "HotUpdate/staging"));
    }
    EXPECT_EQ(ReadFile(f.shipped.path() / "Lua/Main.lua.txt"), kShippedMain);

    {  // The next start uses the accepted update and finds nothing new.
        Boot boot(f.Settings(), f.shipped.path());
        ASSERT_TRUE(boot.Run());
        EXPECT_EQ(boot.events, (std::vector<std::string>{"start"}));
        EXPECT_EQ(boot.startedWith["Main.lua"], kRemoteMain);
    }
    {  // Content signed for another key is not used.
        ContentUpdateSettings s = f.Settings();
        // An accepted copy is verified again at the next start with the key then configured. Here
        // it fails, and so does the remote, which carries the same signature, so the shipped
        // content is all that remains.
        s.publicKey = OtherKeys().publicKeyPem;
        Boot boot(s, f.shipped.path());
        ASSERT_TRUE(boot.Run());
        EXPECT_EQ(boot.Text(kMainAddress), kShippedMain);
        EXPECT_TRUE(boot.log.ContainsSubstring("the downloaded content is not trusted"));
    }
    {  // A newer program ships newer content: the update made over the old one is dropped.
        std::string catalog = ReadFile(f.shipped.path() / "catalog.json");
        // The pattern includes the quotes, so it finds a whole value "1" and not a digit inside
        // another one; it is the catalog's version that changes.
        WriteFile(f.shipped.path() / "catalog.json", catalog.replace(catalog.find("\"1\""), 3, "\"2\""));
        ContentUpdateSettings s = f.Settings();
        // Without a remote nothing can be fetched again, so the result comes from the local
        // decision alone.
        s.remote.clear();
        Boot boot(s, f.shipped.path());
        ASSERT_TRUE(boot.Run());
        EXPECT_EQ(boot.Text(kMainAddress), kShippedMain);
        EXPECT_TRUE(boot.log.Contains("content update: the shipped content changed since the last update; using it"));
        EXPECT_FALSE(fs::exists(f.data.path() / "HotUpdate/current"));
    }
}

TEST(ContentUpdate, AnAcceptedFileEditedInTheDataFolderIsRefusedAtTheNextStartEvenAtTheSameSize) {
    Folders f;
    BuildRemote(f.remote.path());
    {
        Boot boot(f.Settings(), f.shipped.path());
        ASSERT_TRUE(boot.Run());
        ASSERT_EQ(boot.Text(kMainAddress), kRemoteMain);
    }
    const std::string current = ReadFile(f.data.path() / "HotUpdate/current");
    // The first line of current is the name of the folder that holds the accepted content.
    const fs::path accepted = f.data.path() / "HotUpdate" / current.substr(0, current.find('\n'));
    const std::string evil = "return 'evil!! main'\n";
    // Both texts are 21 bytes long, so comparing sizes cannot reveal the edit and the hash has to.
    ASSERT_EQ(evil.size(), std::string(kRemoteMain).size());
    WriteFile(accepted / "Lua/Main.lua.txt", evil);

    ContentUpdateSettings settings = f.Settings();
    // With a remote set, this start could fetch a good copy and hide what happened to the edited
    // one.
    settings.remote.clear();
    Boot boot(settings, f.shipped.path());
    ASSERT_TRUE(boot.Run());
    EXPECT_EQ(boot.startedWith["Main.lua"], kShippedMain);
    EXPECT_EQ(boot.Text(kMainAddress), kShippedMain);
    EXPECT_TRUE(boot.log.Contains(
        "content update: the downloaded file 'Lua/Main.lua.txt' is damaged; using the shipped content"))
        << testing::PrintToString(boot.log.Texts());
}

TEST(ContentUpdate, ACatalogOnlyChangeDownloadsNothing) {
    Folders f;
    TempDir source("remote-src");
    CopyTree(kFixture, source.path());
    std::string catalog = ReadFile(source.path() / "catalog.json");
    // Only the version changes, from 1 to 7; the files stay byte for byte those of the shipped
    // content.
    WriteFile(source.path() / "catalog.json", catalog.replace(catalog.find("\"1\""), 3, "\"7\""));
    ASSERT_TRUE(content::SignContentFolder(source.path(), TestKeys().privateKeyPem, f.remote.path()).ok());
    HttpFolderServer server(f.remote.path());
    ContentUpdateSettings settings = f.Settings();
    settings.remote = server.Url();
    Boot boot(settings, f.shipped.path());
    ASSERT_TRUE(boot.Run());
    // A new catalog counts as changed content even though no text differs.
    EXPECT_EQ(boot.events, (std::vector<std::string>{"changed", "start"}));
    EXPECT_EQ(server.requests(), 2);  // the catalog and its signature; every file came from the shipped content
    EXPECT_EQ(boot.assets->Catalog().version(), "7");
    EXPECT_EQ(boot.Text(kMainAddress), kShippedMain);
}

TEST(ContentUpdate, RejectedRemotesLeaveTheLocalContentAsItWas) {
    // spoil runs on a remote that would otherwise be accepted, and may change its files or the
    // settings. reason has to appear in the log, which shows that the intended check refused the
    // update and not some other one.
    struct Case {
        const char* name;
        std::function<void(const fs::path& remote, ContentUpdateSettings&)> spoil;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a file changed after signing",
         [](const fs::path& r, ContentUpdateSettings&) { WriteFile(r / "Lua/Main.lua.txt", "return 'evil'\n"); },
         "the downloaded file 'Lua/Main.lua.txt' does not match its catalog hash"},
        {"a damaged signature",
         [](const fs::path& r, ContentUpdateSettings&) {
             std::string sig = ReadFile(r / "catalog.json.sig");
             // The digit is swapped for another hex digit, so the signature keeps its form and
             // fails in the verification, not as malformed text.
             sig[0] = sig[0] == '0' ? '1' : '0';
             WriteFile(r / "catalog.json.sig", sig);
         },
         "the signature does not verify"},
        {"a catalog edited after signing",
         [](const fs::path& r, ContentUpdateSettings&) {
             std::string c = ReadFile(r / "catalog.json");
             // The replacement has the same length and leaves valid JSON, so nothing but the
             // signature can reveal the edit.
             c.replace(c.find("kz-lua"), 6, "kz-lux");
             WriteFile(r / "catalog.json", c);
         },
         "the signature does not verify"},
        {"content signed by another key",
         [](const fs::path& r, ContentUpdateSettings&) { BuildRemote(r, OtherKeys()); },
         "the signature does not verify"},
        {"no signature",
         [](const fs::path& r, ContentUpdateSettings&) { fs::remove(r / "catalog.json.sig"); },
         "cannot fetch the remote catalog's signature"},
        {"no public key configured", [](const fs::path&, ContentUpdateSettings& s) { s.publicKey.clear(); },
         "no public key is configured for the remote"},
        {"a key that is not one", [](const fs::path&, ContentUpdateSettings& s) { s.publicKey = "not a key"; },
         "the content public key is not a PEM public key"},
        {"a key of another algorithm",
         [](const fs::path&, ContentUpdateSettings& s) {
             // This one does read as a PEM public key, but for another algorithm, so it gets an
             // error of its own, different from that for text that is no key at all.
             s.publicKey =
                 "-----BEGIN PUBLIC KEY-----\n"
                 "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAES9DjIRf50GP6FSjjt3BH6qpt2uGw\n"
                 "tQQ9ign4V7jWlcb/K5Rvlg+AA+n6KlZayImHquxaHABZPtFQakM60y/JUw==\n"
                 "-----END PUBLIC KEY-----\n";
         },
         "the content public key is not an Ed25519 key"},
        {"a failed download",
         [](const fs::path& r, ContentUpdateSettings&) { fs::remove(r / "Lua/Main.lua.txt"); },
         "cannot download 'Lua/Main.lua.txt'"},
        {"a signed catalog whose file escapes",
         [](const fs::path& r, ContentUpdateSettings&) {
             nlohmann::json c = nlohmann::json::parse(ReadFile(r / "catalog.json"));
             c["assets"][0]["file"] = "../escape.txt";
             std::string text = c.dump();
             WriteFile(r / "catalog.json", text);
             // The edited catalog is signed again with the accepted key. The signature therefore
             // holds, and the check of the file path must refuse it on its own.
             WriteFile(r / "catalog.json.sig", content::SignEd25519(TestKeys().privateKeyPem, text).value());
         },
         "file path '../escape.txt' leaves the content folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets new folders, so nothing that one case leaves behind can decide the next.
        Folders f;
        BuildRemote(f.remote.path());
        ContentUpdateSettings settings = f.Settings();
        c.spoil(f.remote.path(), settings);
        auto shippedBefore = Snapshot(f.shipped.path());

        Boot boot(settings, f.shipped.path());
        ASSERT_TRUE(boot.Run());
        EXPECT_EQ(boot.events, (std::vector<std::string>{"start"}));  // the scripts still start
        EXPECT_FALSE(boot.hot.ContentChanged());
        EXPECT_EQ(boot.startedWith["Main.lua"], kShippedMain);
        EXPECT_EQ(boot.Text(kMainAddress), kShippedMain);
        EXPECT_EQ(boot.Text("Assets/GameAsset/Lua/Extra.lua.txt"),
                  "<no asset at address 'Assets/GameAsset/Lua/Extra.lua.txt'>");
        // The prefix, the reason and the ending must stand in one and the same line; found in
        // separate lines they would prove nothing about this failure.
        bool logged = false;
        for (const auto& line : boot.log.Texts())
            logged |= line.rfind("content update failed: ", 0) == 0 && line.find(c.reason) != std::string::npos &&
                      line.find("; keeping the local content") != std::string::npos;
        EXPECT_TRUE(logged) << testing::PrintToString(boot.log.Texts());
        EXPECT_EQ(Snapshot(f.shipped.path()), shippedBefore);
        EXPECT_FALSE(fs::exists(f.data.path() / "HotUpdate/current"));
        EXPECT_FALSE(fs::exists(f.data.path() / "HotUpdate/staging"));
        // Depending on the folder it is joined to, "../escape.txt" could land in the data folder
        // or in HotUpdate, so both places are checked.
        EXPECT_FALSE(fs::exists(f.data.path() / "escape.txt"));
        EXPECT_FALSE(fs::exists(f.data.path() / "HotUpdate/escape.txt"));
    }
}

TEST(ContentUpdate, WithNoRemoteThereIsNothingToDo) {
    Folders f;
    ContentUpdateSettings settings = f.Settings();
    settings.remote.clear();
    Boot boot(settings, f.shipped.path());
    ASSERT_TRUE(boot.Run());
    EXPECT_EQ(boot.events, (std::vector<std::string>{"start"}));
    EXPECT_EQ(boot.startedWith["Main.lua"], kShippedMain);
    EXPECT_TRUE(boot.log.Contains("content update: no remote content is configured, nothing to do"));
    // Having no remote is a normal set-up, so no line may report it as a failure.
    for (const auto& line : boot.log.Texts()) EXPECT_EQ(line.find("content update failed"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(f.data.path() / "HotUpdate/current"));
}

TEST(ContentUpdate, WithoutAnAssetSystemTheScriptsStillStart) {
    engine::World world;
    world.CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
    engine::LogCapture log;
    content::HotUpdateModule hot;
    int started = 0;
    // The callback is set before Initialize, because without an asset system Initialize itself
    // starts the scripts.
    hot.SetStartScripts([&] { ++started; });
    hot.Initialize();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(log.Contains("content update failed: no asset system; keeping the local content"));
    // A later completion check must not start the scripts a second time.
    hot.CheckComplete();
    EXPECT_EQ(started, 1);
}

TEST(ContentUpdate, FetchesFromAWebServer) {
    Folders f;
    BuildRemote(f.remote.path());
    HttpFolderServer server(f.remote.path());
    ContentUpdateSettings settings = f.Settings();
    // The slash at the end is deliberate: the address must work with it as well as without it, as
    // in the second half of this test.
    settings.remote = server.Url() + "/";
    {
        Boot boot(settings, f.shipped.path());
        ASSERT_TRUE(boot.Run());
        EXPECT_EQ(boot.events, (std::vector<std::string>{"changed", "start"}));
        EXPECT_EQ(boot.Text(kMainAddress), kRemoteMain);
    }
    EXPECT_EQ(server.requests(), 4);  // catalog, signature, and only the two files the shipped content lacks

    TempDir empty("empty-remote");
    HttpFolderServer nothing(empty.path());
    settings.remote = nothing.Url();
    // The first data folder already holds the accepted update, so a new one is needed to see a
    // start with nothing but the shipped content.
    TempDir data("data");
    settings.dataFolder = data.path();
    Boot boot(settings, f.shipped.path());
    ASSERT_TRUE(boot.Run());
    EXPECT_EQ(boot.events, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(boot.log.ContainsSubstring("cannot fetch the remote catalog: cannot fetch '" + nothing.Url() +
                                           "/catalog.json'"));
}

}  // namespace
