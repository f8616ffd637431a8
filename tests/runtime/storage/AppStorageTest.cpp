/*
 * Checks AppStorage on real folders: where its root comes from, which relative paths it accepts,
 * and what its read, write, list and delete calls do and report. Apart from the root test, the
 * tests point READER_STORAGE_DIR at a temporary folder before the first storage call, since root()
 * follows the environment. Several compare the outcome with the disk through treeBelow, which
 * shows stray or escaped files that a returned error would not.
 */
#include "runtime/storage/AppStorage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/runtime/storage/StorageTestFolder.h"

namespace rt {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::StorageFolder;
using test::TempFolder;
using test::treeBelow;

// READER_STORAGE_DIR is taken as it stands; XDG_DATA_HOME gets the application's folder added and
// is passed over when relative; HOME is the last resort. An empty READER_STORAGE_DIR acts as
// unset.
TEST(AppStorage, RootFollowsTheEnvironment) {
    ScopedEnv home("HOME", "/home/reader");
    struct Case {
        std::optional<std::string> storageDir, xdg;
        fs::path root;
    };
    const Case cases[] = {
        {"/data/store", "/xdg", "/data/store"},
        {std::nullopt, "/xdg", "/xdg/corvadex-reader"},
        {"", "/xdg", "/xdg/corvadex-reader"},
        {std::nullopt, "relative/xdg", "/home/reader/.local/share/corvadex-reader"},
        {std::nullopt, std::nullopt, "/home/reader/.local/share/corvadex-reader"},
    };
    for (const Case& c : cases) {
        // Both variables are put back at the end of each round, and root() must read them anew for
        // the next case to pass.
        ScopedEnv storage("READER_STORAGE_DIR", c.storageDir);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(c.root, AppStorage::root()) << c.storageDir.value_or("(unset)") << " " << c.xdg.value_or("(unset)");
    }
}

TEST(AppStorage, ResolveRefusesEveryWayOut) {
    TempFolder base;
    // One level below `base`, so a path such as "../x" that got through would land in `base` and
    // show up in the final treeBelow.
    const fs::path root = base.path() / "store";
    ScopedEnv storage("READER_STORAGE_DIR", root.string());
    ASSERT_TRUE(AppStorage::createDirectory("").ok());
    // "a/.." would end at the root again, yet it is refused too. The explicit length 3 keeps the
    // zero byte inside the string.
    const std::string refused[] = {
        "/etc/passwd", "..", "../x", "a/../../x", "a/..", "x/../y", "a\\b", "..\\x",
        std::string("a\0b", 3), "C:/x", "c:x",
    };
    for (const std::string& p : refused) {
        EXPECT_FALSE(AppStorage::resolve(p)) << p;
        EXPECT_FALSE(AppStorage::pathProblem(p).empty()) << p;
        const auto write = AppStorage::writeFile(p, "escaped");
        EXPECT_FALSE(write.ok()) << p;
        EXPECT_NE(std::string::npos, write.error.find("leaves the storage folder")) << write.error;
        EXPECT_FALSE(AppStorage::createDirectory(p).ok()) << p;
        EXPECT_FALSE(AppStorage::exists(p)) << p;
    }
    const std::string accepted[] = {"", "a", "a/b.txt", "..a", "a..", "a/...", "./a", "book 1/كتاب.json"};
    for (const std::string& p : accepted) {
        const auto path = AppStorage::resolve(p);
        ASSERT_TRUE(path) << p;
        // root / "" would end in a separator and differ from root, hence the special case. Paths
        // compare part by part, so "./a" must come back with its dot kept.
        EXPECT_EQ(p.empty() ? root : root / p, *path) << p;
    }
    EXPECT_EQ(std::vector<std::string>{"store"}, treeBelow(base.path()));
}

TEST(AppStorage, WriteReplacesContentAtomicallyAndLeavesNoTemporaryFile) {
    StorageFolder folder;
    // Longer than its replacement, so an overwrite in place without truncation would leave a tail.
    ASSERT_TRUE(AppStorage::writeFile("book.json", "old content that is longer").ok());
    const auto write = AppStorage::writeFile("book.json", "new");
    ASSERT_TRUE(write.ok()) << write.error;
    EXPECT_EQ("new", AppStorage::readText("book.json").value);
    EXPECT_EQ(std::vector<std::string>{"book.json"}, treeBelow(folder.path()));

    // Zero bytes, a line feed and a carriage return must come back unchanged.
    const std::vector<uint8_t> bytes = {0, 1, 0xFF, 0, 10, 13};
    ASSERT_TRUE(AppStorage::writeFile("blob", bytes).ok());
    EXPECT_EQ(bytes, AppStorage::readFile("blob").value);
}

TEST(AppStorage, FailuresAreReportedNotThrown) {
    StorageFolder folder;
    ASSERT_TRUE(AppStorage::createDirectory("dir").ok());
    struct Case {
        const char* what;
        StorageResult<> result;
    };
    // The calls run here, in row order; the loop below just checks them. Rows whose call yields a
    // value pass on its error alone.
    const Case cases[] = {
        {"read a missing file", {{}, AppStorage::readFile("missing.bin").error}},
        {"read a folder as text", {{}, AppStorage::readText("dir").error}},
        {"write into a missing folder", AppStorage::writeFile("nowhere/x.txt", "x")},
        {"write onto a folder", AppStorage::writeFile("dir", "x")},
        {"delete a missing file", AppStorage::deleteFile("missing.bin")},
        {"delete a folder as a file", AppStorage::deleteFile("dir")},
        {"delete a missing folder", AppStorage::deleteDirectory("nope")},
        {"delete the storage folder", AppStorage::deleteDirectory("")},
        {"delete the storage folder as .", AppStorage::deleteDirectory("./")},
        {"list a missing folder", {{}, AppStorage::listDirectory("nope").error}},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.result.ok()) << c.what;
    EXPECT_NE(std::string::npos, AppStorage::readFile("missing.bin").error.find("missing.bin"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "dir"));
    // No temporary file may remain from the failed writes.
    EXPECT_EQ(std::vector<std::string>{"dir"}, treeBelow(folder.path()));
}

TEST(AppStorage, ListsCreatesAndDeletesInsideTheFolder) {
    StorageFolder folder;
    ASSERT_TRUE(AppStorage::createDirectory("books/b/deep").ok());
    ASSERT_TRUE(AppStorage::writeFile("books/c.txt", "c").ok());
    ASSERT_TRUE(AppStorage::writeFile("books/a.txt", "a").ok());
    ASSERT_TRUE(AppStorage::writeFile("books/b/deep/x", "x").ok());
    EXPECT_TRUE(AppStorage::isDirectory("books/b"));
    EXPECT_FALSE(AppStorage::isDirectory("books/a.txt"));

    const auto list = AppStorage::listDirectory("books");
    ASSERT_TRUE(list.ok()) << list.error;
    // One level is listed, sorted by name: created as b, c.txt, a.txt, returned as a.txt, b,
    // c.txt.
    ASSERT_EQ(3u, list.value.size());
    EXPECT_EQ("a.txt", list.value[0].name);
    EXPECT_FALSE(list.value[0].isDirectory);
    EXPECT_EQ("b", list.value[1].name);
    EXPECT_TRUE(list.value[1].isDirectory);
    EXPECT_EQ("c.txt", list.value[2].name);

    EXPECT_TRUE(AppStorage::deleteFile("books/c.txt").ok());
    // Must take the nested deep/x along, since the folder is not empty.
    EXPECT_TRUE(AppStorage::deleteDirectory("books/b").ok());
    EXPECT_EQ(std::vector<std::string>({"books", "books/a.txt"}), treeBelow(folder.path()));
}

TEST(AppStorage, DeletingALinkedFolderKeepsWhatItPointsTo) {
    StorageFolder folder;
    TempFolder outside;
    fs::create_directory(outside.path() / "precious");
    fs::create_directory_symlink(outside.path() / "precious", folder.path() / "link");
    // Refused because "link" is a symbolic link, although it leads to a real folder.
    EXPECT_FALSE(AppStorage::deleteDirectory("link").ok());
    EXPECT_TRUE(fs::is_directory(outside.path() / "precious"));
}

}  // namespace
}  // namespace rt
