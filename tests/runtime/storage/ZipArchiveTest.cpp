/*
 * Builds small zip files in a temporary folder and checks what ZipArchive lists, reads and
 * extracts from them. Extraction is judged twice: by the counts, errors and skipped names in the
 * result, and by the tree found on disk afterwards. The tests separate an entry that is skipped
 * while the rest goes on from a limit that ends or refuses the whole run. One archive has its size
 * fields altered after writing, so that the limits are tried against the real data.
 */
#include "runtime/storage/ZipArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <set>

#include "tests/runtime/storage/StorageTestFolder.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

// One entry to write. With `link` set, `content` is the path the symbolic link points to.
struct Item {
    std::string name;
    std::string content;
    bool link = false;
};

// Writes a zip file of `items` (names ending in "/" are folders).
void writeZip(const fs::path& file, const std::vector<Item>& items) {
    int error = 0;
    // ZIP_TRUNCATE drops what the file held before, which lets a test write a second archive over
    // the first.
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(nullptr, za) << error;
    for (const Item& item : items) {
        // The source buffer refers to the item's bytes without copying or freeing them (last
        // argument 0). They are read when the archive is closed, so `items` has to stay alive
        // until then.
        const zip_int64_t index =
            item.name.ends_with('/')
                ? zip_dir_add(za, item.name.c_str(), 0)
                : zip_file_add(za, item.name.c_str(),
                               zip_source_buffer(za, item.content.data(), item.content.size(), 0), 0);
        ASSERT_GE(index, 0) << item.name << ": " << zip_strerror(za);
        if (item.link) {
            // Under ZIP_OPSYS_UNIX the upper 16 bits of the attributes carry the file mode, hence
            // the shift; S_IFLNK there makes the entry a symbolic link.
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             (S_IFLNK | 0777) << 16);
        }
    }
    // The archive is written out here, so errors in the entry data can surface as late as this
    // call.
    ASSERT_EQ(0, zip_close(za)) << zip_strerror(za);
}

std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{}};
}

// Rewrites every occurrence of `from` in the file's bytes (headers included) with `to`.
void patchBytes(const fs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = readWhole(file);
    // The search resumes behind the replacement, so bytes just written are not matched again. For
    // use on a zip file, `from` and `to` need equal lengths, or the offsets stored in the archive
    // would no longer fit.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Collected as a set, so that the comparisons do not depend on the order in which entries were
// skipped.
std::set<std::string> skippedNames(const ZipExtractResult& result) {
    std::set<std::string> names;
    for (const auto& s : result.skipped) names.insert(s.name);
    return names;
}

// `base_` has to stay the first member because the two paths are initialised from it. The target
// lies two levels down and does not exist yet, so extraction must create it, and an entry that
// climbs one or two levels still lands inside `base_`, where the tree listing shows it.
class ZipArchiveTest : public ::testing::Test {
protected:
    test::TempFolder base_;
    const fs::path zipFile_ = base_.path() / "book.zip";
    const fs::path target_ = base_.path() / "out" / "book";
};

TEST_F(ZipArchiveTest, ExtractsOnlyEntriesThatStayInsideTheTarget) {
    // An absolute path, yet inside the temporary folder, so that a file written there would appear
    // in the final listing.
    const std::string absolute = (base_.path() / "abs-escape").string();
    writeZip(zipFile_, {
                           {"../evil", "escaped"},
                           {"../../evil2", "escaped"},
                           {"dir/../../sneaky", "escaped"},
                           {absolute, "escaped"},
                           {"C:/x", "drive"},
                           {"a\\b", "backslash"},
                           {"link", base_.path().string(), true},
                           {"dir/file.txt", "chapter one"},
                           {"dir/sub/", ""},
                           {"big.bin", std::string(5000, 'b')},
                       });
    ZipArchive zip(zipFile_);
    ASSERT_TRUE(zip.isOpen()) << zip.openError();
    ZipLimits limits;
    // big.bin holds 5000 bytes and is skipped for its size, while the run as a whole still
    // succeeds.
    limits.maxEntryBytes = 1000;
    const ZipExtractResult result = zip.extractAll(target_, limits);

    EXPECT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(1u, result.filesWritten);
    // Counts the entry "dir/sub/"; the folder "dir", made on the way to file.txt, is not included
    // although it exists on disk.
    EXPECT_EQ(1u, result.directories);
    // "chapter one" is 11 bytes long.
    EXPECT_EQ(11u, result.bytesWritten);
    EXPECT_EQ((std::set<std::string>{"../evil", "../../evil2", "dir/../../sneaky", absolute, "C:/x", "a\\b", "link",
                                     "big.bin"}),
              skippedNames(result));
    for (const auto& s : result.skipped) EXPECT_FALSE(s.reason.empty()) << s.name;
    EXPECT_EQ("chapter one", readWhole(target_ / "dir" / "file.txt"));
    EXPECT_EQ((std::vector<std::string>{"book.zip", "out", "out/book", "out/book/dir", "out/book/dir/file.txt",
                                        "out/book/dir/sub"}),
              test::treeBelow(base_.path()));
}

TEST_F(ZipArchiveTest, SizeLimitsHoldOnInflatedBytesWhenTheHeaderLies) {
    // 100000 bytes stored under a header that claims 10: the size fields are patched afterwards.
    writeZip(zipFile_, {{"liar.txt", std::string(100000, 'a')}, {"ok.txt", "fine"}});
    // 100000 is 0x000186A0, stored low byte first as A0 86 01 00; 10 becomes 0A 00 00 00. The
    // explicit length 4 is needed because both strings contain zero bytes, which would otherwise
    // end them early.
    patchBytes(zipFile_, std::string("\xA0\x86\x01\x00", 4), std::string("\x0A\x00\x00\x00", 4));
    ZipArchive zip(zipFile_);
    ASSERT_TRUE(zip.isOpen()) << zip.openError();
    // Confirms that the patch reached the size the archive reports; otherwise the limits below
    // would be tested against an honest header.
    ASSERT_EQ(10u, zip.entries()[0].size);

    ZipLimits perEntry;
    // The claimed 10 bytes pass a limit of 1000, so the entry can be caught only by its real size.
    // It is skipped, leaves no partial file behind, and ok.txt is still extracted.
    perEntry.maxEntryBytes = 1000;
    const ZipExtractResult skipped = zip.extractAll(target_, perEntry);
    EXPECT_TRUE(skipped.ok()) << skipped.error;
    EXPECT_EQ(std::set<std::string>{"liar.txt"}, skippedNames(skipped));
    EXPECT_EQ((std::vector<std::string>{"ok.txt"}), test::treeBelow(target_));

    ZipLimits total;
    // Going over the total ends the run, unlike the entry limit above: the error names liar.txt,
    // and ok.txt, which comes after it, is not written.
    total.maxTotalBytes = 1000;
    const ZipExtractResult stopped = zip.extractAll(base_.path() / "second", total);
    EXPECT_FALSE(stopped.ok());
    EXPECT_NE(std::string::npos, stopped.error.find("liar.txt")) << stopped.error;
    EXPECT_EQ(0u, stopped.filesWritten);
    EXPECT_TRUE(test::treeBelow(base_.path() / "second").empty());

    EXPECT_FALSE(zip.readEntry("liar.txt", 1000).ok());
}

TEST_F(ZipArchiveTest, TotalLimitStopsExtractionAtTheEntryThatCrossesIt) {
    writeZip(zipFile_, {{"1", std::string(400, '1')}, {"2", std::string(400, '2')}, {"3", std::string(400, '3')}});
    ZipLimits limits;
    // The first two entries make 800 bytes and fit; the third would make 1200. What was already
    // written stays on disk.
    limits.maxTotalBytes = 1000;
    const ZipExtractResult result = ZipArchive(zipFile_).extractAll(target_, limits);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(2u, result.filesWritten);
    EXPECT_EQ(800u, result.bytesWritten);
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), test::treeBelow(target_));
}

TEST_F(ZipArchiveTest, EntryCountLimitRefusesTheWholeArchive) {
    writeZip(zipFile_, {{"a", "1"}, {"b", "2"}, {"c/", ""}, {"c/d", "3"}});
    ZipLimits limits;
    // The folder entry "c/" counts towards the limit, so the archive has four entries. The refusal
    // comes before the target folder is created.
    limits.maxEntries = 3;
    const ZipExtractResult refused = ZipArchive(zipFile_).extractAll(target_, limits);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(fs::exists(target_));

    // The limit is inclusive: four entries pass a maximum of four. Three of them are files.
    limits.maxEntries = 4;
    const ZipExtractResult done = ZipArchive(zipFile_).extractAll(target_, limits);
    EXPECT_TRUE(done.ok()) << done.error;
    EXPECT_EQ(3u, done.filesWritten);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "c/d"}), test::treeBelow(target_));
}

TEST_F(ZipArchiveTest, ExtractingAgainReplacesFiles) {
    writeZip(zipFile_, {{"dir/file.txt", "first"}});
    // The temporary archive is gone at the end of this statement, before the zip file is written
    // anew.
    ASSERT_TRUE(ZipArchive(zipFile_).extractAll(target_).ok());
    writeZip(zipFile_, {{"dir/file.txt", "second"}});
    ASSERT_TRUE(ZipArchive(zipFile_).extractAll(target_).ok());
    EXPECT_EQ("second", readWhole(target_ / "dir" / "file.txt"));
    EXPECT_EQ((std::vector<std::string>{"dir", "dir/file.txt"}), test::treeBelow(target_));
}

TEST_F(ZipArchiveTest, ListsEntriesAndReadsOneByName) {
    writeZip(zipFile_, {{"mimetype", "application/epub+zip"},
                        {"OEBPS/", ""},
                        {"OEBPS/text.xhtml", std::string(10000, 'a')},
                        {"cover", "target", true}});
    ZipArchive zip(zipFile_);
    ASSERT_TRUE(zip.isOpen()) << zip.openError();
    const auto entries = zip.entries();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("mimetype", entries[0].name);
    // "application/epub+zip" is 20 bytes long.
    EXPECT_EQ(20u, entries[0].size);
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_FALSE(entries[2].isDirectory);
    EXPECT_EQ(10000u, entries[2].size);
    // Ten thousand equal bytes shrink when packed, so this tells the two size fields apart.
    EXPECT_LT(entries[2].compressedSize, entries[2].size);
    EXPECT_TRUE(entries[3].isLink);
    EXPECT_FALSE(entries[2].isLink);

    const auto text = zip.readEntry("OEBPS/text.xhtml", 1 << 20);
    ASSERT_TRUE(text.ok()) << text.error;
    EXPECT_EQ(std::vector<uint8_t>(10000, 'a'), text.value);
    // One byte short of the entry's size is refused instead of returning cut content; a limit of
    // exactly 10000 is enough.
    EXPECT_FALSE(zip.readEntry("OEBPS/text.xhtml", 9999).ok());
    EXPECT_TRUE(zip.readEntry("OEBPS/text.xhtml", 10000).ok());
    const auto missing = zip.readEntry("nothing", 100);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(std::string::npos, missing.error.find("nothing"));
}

TEST_F(ZipArchiveTest, UnreadableArchivesAreReported) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loop opens the file.
    std::ofstream(base_.path() / "not.zip") << "this is not a zip file at all";
    for (const fs::path& file : {base_.path() / "missing.zip", base_.path() / "not.zip"}) {
        // Construction does not throw for a bad file. The object stays usable: it lists nothing,
        // and its operations return errors.
        ZipArchive zip(file);
        EXPECT_FALSE(zip.isOpen()) << file;
        EXPECT_FALSE(zip.openError().empty());
        EXPECT_TRUE(zip.entries().empty());
        EXPECT_FALSE(zip.extractAll(target_).ok());
        EXPECT_FALSE(zip.readEntry("x", 10).ok());
    }
    EXPECT_FALSE(fs::exists(target_));
}

}  // namespace
}  // namespace rt
