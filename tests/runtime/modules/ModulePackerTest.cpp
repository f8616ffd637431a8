/*
 * Packs module folders into single archives and checks that these load like the folders they came
 * from. The main test loads the same skin as a folder, as an archive file and as bytes in memory,
 * and compares the results. The others require that equal sources give equal bytes, that a source
 * with errors is refused without leaving an output file, and that broken input ends in an error.
 */
#include "runtime/modules/ModulePacker.h"

#include <gtest/gtest.h>

#include <chrono>

#include "runtime/time/Scheduler.h"
#include "runtime/storage/ZipArchive.h"
#include "tests/runtime/modules/ModuleTestSupport.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

class ModulePackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::instance().reset();
        test::registerTestClasses();
    }
    void TearDown() override { Scheduler::instance().reset(); }

    test::TempFolder scratch;
};

TEST_F(ModulePackerTest, PackedModuleLoadsWithTheSameSymbols) {
    const fs::path output = scratch.path() / "skin.mod";
    PackResult packed = ModulePacker::pack(test::moduleFixture("skin"), output);
    ASSERT_TRUE(packed.ok()) << packed.error;
    // module.xml and what it names, sorted; notes.txt is not named, so it stays out.
    const std::vector<std::string> expected{"art/badge.svg", "art/icon.png", "config.txt", "module.xml"};
    EXPECT_EQ(expected, packed.entries);
    // The archive is opened again on its own, so the list that pack() reports is checked against
    // what was really written, order included.
    ZipArchive archive(output);
    std::vector<std::string> names;
    for (const ZipEntry& e : archive.entries()) names.push_back(e.name);
    EXPECT_EQ(expected, names);

    // Each way of loading gets its own domain, so every name list compared below is the work of
    // one load.
    auto fromFolder = std::make_shared<ClassDomain>(ClassDomain::system());
    auto fromFile = std::make_shared<ClassDomain>(ClassDomain::system());
    auto fromBytes = std::make_shared<ClassDomain>(ClassDomain::system());
    ModuleResult folder = test::loadFolder(test::moduleFixture("skin"), fromFolder);
    ModuleResult file = ModuleLoader::load(ModuleFile::archive(output), {fromFile});
    ModuleResult bytes = loadModule(ModuleSource{output.string(), test::readWholeFile(output), false}, {fromBytes});
    ASSERT_NE(nullptr, file.root) << file.error;
    ASSERT_NE(nullptr, bytes.root) << bytes.error;
    EXPECT_EQ(fromFolder->ownNames(), fromFile->ownNames());
    EXPECT_EQ(fromFolder->ownNames(), fromBytes->ownNames());
    EXPECT_EQ(folder.root->field("xml").toString(), bytes.root->field("xml").toString());
    auto clip = std::dynamic_pointer_cast<MovieClip>(fromBytes->create("skin.Spinner"));
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(4, clip->totalFrames());
}

TEST_F(ModulePackerTest, SameSourcesGiveTheSameBytes) {
    const fs::path source = scratch.path() / "source";
    fs::copy(test::moduleFixture("skin"), source, fs::copy_options::recursive);
    ASSERT_TRUE(ModulePacker::pack(source, scratch.path() / "a.mod").ok());
    // Newer time stamps on the sources change nothing in the archive.
    fs::last_write_time(source / "config.txt", fs::file_time_type::clock::now() + std::chrono::hours(48));
    ASSERT_TRUE(ModulePacker::pack(source, scratch.path() / "b.mod").ok());
    const std::string a = test::readWholeFile(scratch.path() / "a.mod");
    // Two empty results would also compare equal, so the first is checked for content.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, test::readWholeFile(scratch.path() / "b.mod"));
}

TEST_F(ModulePackerTest, RefusesSourcesTheLoaderWouldRefuse) {
    test::writeModule(scratch.path() / "bad", R"(<module><symbol name="A"><bitmap src="../x.png"/></symbol></module>)");
    PackResult bad = ModulePacker::pack(scratch.path() / "bad", scratch.path() / "bad.mod");
    EXPECT_NE(std::string::npos, bad.error.find("bad/module.xml:1: /module/symbol[@name=\"A\"]/bitmap[1]"))
        << bad.error;

    test::writeModule(scratch.path() / "missing",
                      R"(<module><font family="F" src="f.ttf"/><root><field name="xml" src="c.txt"/></root></module>)");
    // Two files are missing and both must be named, so pack() has to go on after the first one.
    PackResult missing = ModulePacker::pack(scratch.path() / "missing", scratch.path() / "missing.mod");
    EXPECT_NE(std::string::npos, missing.error.find("f.ttf: no such file")) << missing.error;
    EXPECT_NE(std::string::npos, missing.error.find("c.txt: no such file")) << missing.error;
    // A refused pack leaves no file, so nothing can later load half an archive.
    EXPECT_FALSE(fs::exists(scratch.path() / "bad.mod"));
    EXPECT_FALSE(fs::exists(scratch.path() / "missing.mod"));
}

TEST_F(ModulePackerTest, AnArchiveWithoutAManifestOrNotAnArchiveFailsToLoad) {
    // The bytes open with the signature of a ZIP entry but no archive follows, so looking at the
    // first bytes is not enough.
    ModuleResult junk = loadModule(ModuleSource{"junk.mod", "PK\x03\x04 not really", false}, {});
    EXPECT_EQ(nullptr, junk.root);
    EXPECT_EQ(0u, junk.error.find("junk.mod: ")) << junk.error;
    test::writeModule(scratch.path() / "nomanifest", "<module/>", {{"other.txt", "x"}});
    // The helper has written a manifest, so it is removed to leave other.txt alone in the folder.
    fs::remove(scratch.path() / "nomanifest" / "module.xml");
    EXPECT_FALSE(ModulePacker::pack(scratch.path() / "nomanifest", scratch.path() / "n.mod").ok());
}

}  // namespace
}  // namespace rt
