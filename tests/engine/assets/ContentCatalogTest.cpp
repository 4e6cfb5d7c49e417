/*
 * Checks the content catalog from the bottom up: first the path rule on its own, then the parsing
 * of catalog text, then a whole asset system started on a catalog that breaks the rule. The middle
 * tests feed JSON strings straight to the parser and compare its exact error text, while the last
 * one writes a real folder and needs a world step before its operations settle. One bad entry is
 * expected to refuse the entire catalog, not just itself.
 */
#include "engine/assets/ContentCatalog.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetSystem.h"
#include "engine/assets/TempContent.h"
#include "engine/core/World.h"

using namespace horde::engine;

TEST(ContentCatalog, PathsMustStayInsideTheContentFolder) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Two dots count only as a whole path segment, so "a..b/..c/x" passes. "Lua/../../secret"
    // starts inside the folder but goes down one level and up two. The backslash spellings must be
    // refused too, even where the platform treats a backslash as an ordinary character in a file
    // name.
    for (auto [path, safe] : std::initializer_list<Case>{{"Lua/Main.lua.txt", true},
                                                         {"a..b/..c/x", true},
                                                         {"./a", true},
                                                         {"", false},
                                                         {"/etc/passwd", false},
                                                         {"..", false},
                                                         {"../secret", false},
                                                         {"Lua/../../secret", false},
                                                         {"Lua\\..\\..\\secret", false},
                                                         {"\\server\\share", false}}) {
        EXPECT_EQ(IsSafeContentPath(path), safe) << path;
    }
    // The length is given because a view made from the literal alone would stop at the zero byte
    // and test just "a".
    EXPECT_FALSE(IsSafeContentPath(std::string_view("a\0b", 3)));
}

TEST(ContentCatalog, RefusesMalformedCatalogsAsAWhole) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Messages are compared in full, so rewording one in the parser means changing it here. In the
    // duplicate case both entries are valid alone and only the pair is refused.
    for (auto [json, error] : std::initializer_list<Case>{
             {"[]", "catalog is not a JSON object"},
             {"{}", "catalog has no \"assets\" list"},
             {R"({"assets": [{"address": "a", "file": "../a", "type": "text"}]})",
              "catalog entry 0: 'a': file path '../a' leaves the content folder"},
             {R"({"assets": [{"address": "a", "file": "a", "type": "blob"}]})", "catalog entry 0: 'a': unknown type 'blob'"},
             {R"({"assets": [{"address": "a", "file": "a", "type": "text"}, {"address": "a", "file": "b", "type": "text"}]})",
              "catalog has the address 'a' twice"},
             {R"({"assets": [{"address": "a", "file": "a", "type": "text", "sha256": "xyz"}]})",
              "catalog entry 0: 'a': \"sha256\" is not 64 hex digits"},
             {R"({"assets": [{"address": "a", "file": "a", "type": "text", "size": -1}]})",
              "catalog entry 0: 'a': \"size\" is not a byte count"},
         }) {
        Outcome<ContentCatalog> c = ContentCatalog::Parse(json);
        EXPECT_FALSE(c.ok()) << json;
        EXPECT_EQ(c.error(), error);
    }
}

TEST(ContentCatalog, RefusesValuesNestedTooDeeply) {
    // Builds a valid catalog whose property "p" is an array nested to the given depth; a depth of
    // 3 gives [[[]]].
    auto catalog = [](size_t depth) {
        return R"({"assets": [{"address": "a", "file": "a", "type": "text", "props": {"p": )" +
               std::string(depth, '[') + std::string(depth, ']') + "}}]}";
    };
    EXPECT_TRUE(ContentCatalog::Parse(catalog(100)).ok());
    Outcome<ContentCatalog> deep = ContentCatalog::Parse(catalog(100000));  // would overflow the stack when copied
    EXPECT_FALSE(deep.ok());
    // Too deep a nesting is reported with the same text as input that is not an object at all.
    EXPECT_EQ(deep.error(), "catalog is not a JSON object");
}

TEST(ContentCatalog, FindsByAddressLabelOrEither) {
    Outcome<ContentCatalog> c = ContentCatalog::Parse(R"({"version": 3, "assets": [
        {"address": "a", "file": "a.txt", "type": "text", "labels": ["x", "x"]},
        {"address": "b", "file": "b.txt", "type": "text", "labels": ["a"],
         "sha256": "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", "size": 3}]})");
    ASSERT_TRUE(c.ok()) << c.error();
    // The version is a JSON number in the source but is read back as text.
    EXPECT_EQ(c.value().version(), "3");
    // The digest was written in upper case and is kept in lower case, so later comparisons need
    // one form only.
    EXPECT_EQ(c.value().Find("b")->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(c.value().Find("c"), nullptr);
    EXPECT_EQ(c.value().WithLabel("x").size(), 1u);  // a label given twice counts once
    EXPECT_EQ(c.value().Match("a").size(), 2u);      // the address a and the label a
}

TEST(ContentCatalog, AnEscapingCatalogLoadsNothing) {
    horde::test::TempContent content;
    // The null content keeps the helper from writing a file for the escaping path. The "ok" entry
    // has both a sound path and a real file, so its failure below can come only from the refusal
    // of the whole catalog.
    content.Add("ok", "ok.txt", "text", "fine").Add("evil", "../../etc/passwd", "text", nullptr).Write();
    World world;
    AssetSystem assets({.contentFolder = content.folder()});
    AsyncOperationHandle init = assets.InitializeAsync();
    // Requested before the initialization has had a step to finish, so this load depends on its
    // outcome; one step settles both.
    AsyncOperationHandle load = assets.LoadAssetAsync("ok");
    world.Step(0.016f);
    EXPECT_EQ(init.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(init.Error().find("leaves the content folder"), std::string::npos) << init.Error();
    EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
}
