/*
 * Walks one content update from start to finish against a folder that plays the remote side. The
 * order matters: sign the remote content, check for updates, read the new catalogs, download what
 * is missing, then commit. Until the commit the shipped content stays active, and afterwards a new
 * check finds nothing to do.
 */
#include "content/RemoteContentUpdater.h"

#include <gtest/gtest.h>

#include "content/UpdateRig.h"

using namespace horde;
using namespace horde::test;

TEST(RemoteContentUpdater, DownloadsOnlyWhatTheLocalContentLacks) {
    TempDir shipped("shipped"), remote("remote"), data("data");
    // Both sides start from the same fixture, so the file rewritten below is the only difference
    // in content.
    CopyTree(kFixture, shipped.path());
    CopyTree(kFixture, remote.path());
    WriteFile(remote.path() / "Lua/Main.lua.txt", "return 'v2'\n");  // 12 bytes
    // Signing comes after the edit, so that the signature covers the new text.
    ASSERT_TRUE(content::SignContentFolder(remote.path(), TestKeys().privateKeyPem).ok());

    content::RemoteContentUpdater updater({.remote = remote.path().string(),
                                           .publicKey = TestKeys().publicKeyPem,
                                           .dataFolder = data.path()});
    engine::ContentLocation shippedAt{shipped.path() / "catalog.json", {shipped.path()}};
    EXPECT_EQ(updater.ActiveContent(shippedAt).catalogFile, shippedAt.catalogFile);
    auto names = updater.CheckForUpdates();
    ASSERT_TRUE(names.ok()) << names.error();
    auto locators = updater.UpdateCatalogs(names.value());
    ASSERT_TRUE(locators.ok()) << locators.error();
    ASSERT_EQ(locators.value().size(), 1u);
    const auto& keys = locators.value()[0].keys;
    EXPECT_EQ(keys.size(), 3u);
    // The catalog names three keys, but only the changed file has to be fetched, so the size is
    // its 12 bytes.
    EXPECT_EQ(updater.DownloadSize(keys).value(), 12);
    EXPECT_EQ(updater.DownloadSize({"Assets/GameAsset/Prefabs/Loading.prefab"}).value(), 0);
    EXPECT_FALSE(updater.Commit().ok());  // Main is not there yet

    std::vector<float> progress;
    ASSERT_TRUE(updater.Download(keys, [&](float p) {
        progress.push_back(p);
        return true;
    }).ok());
    EXPECT_EQ(updater.DownloadedBytes(), 12);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // What has been downloaded no longer counts as missing, even before the commit.
    EXPECT_EQ(updater.DownloadSize(keys).value(), 0);
    auto committed = updater.Commit();
    ASSERT_TRUE(committed.ok()) << committed.error();
    EXPECT_EQ(ReadFile(committed.value().roots[0] / "Lua/Main.lua.txt"), "return 'v2'\n");
    // The unchanged script can be read from the same root as the new one.
    EXPECT_EQ(ReadFile(committed.value().roots[0] / "Lua/Login/Login.lua.txt"), "return 'login'\n");
    EXPECT_EQ(updater.CheckForUpdates().value().size(), 0u);  // now up to date
}
