#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app/publish/Command.h"
#include "app/publish/ConfigModule.h"
#include "engine/ConfigCodec.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/display/DisplayObject.h"
#include "tests/app/PublishTestSupport.h"

namespace publish {
namespace {

const std::string kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <pages>3</pages>\n  <rtl>true</rtl>\n"
    "  <title>\u0627\u0644\u0646\u064A\u0644 &amp; \U0001F30D 100%</title>\n</config>\n";

std::string unscrambled(const std::filesystem::path& stored) {
    testing::internal::CaptureStdout();
    const int rc = runUnscramble({stored.string()});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    return out;
}

TEST(ScrambleCommand, RoundTripsThroughAModuleFileAndAModuleFolder) {
    const test::Scratch scratch;
    const auto plain = scratch.put("config.xml", kConfig);
    for (const char* out : {"book/config.dat", "configModule"}) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(runScramble({plain.string(), (scratch / out).string()}), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(unscrambled(scratch / out), kConfig) << out;
        EXPECT_EQ(engine::ConfigCodec::decode(ConfigModule::read(scratch / out)), kConfig) << out;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "book/config.dat"));
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "configModule/module.xml"));
}

TEST(ScrambleCommand, TheReaderLoadsTheStoredFormWithItsTextField) {
    const test::Scratch scratch;
    const auto plain = scratch.put("config.xml", kConfig);
    testing::internal::CaptureStdout();
    ASSERT_EQ(runScramble({plain.string(), (scratch / "config.dat").string()}), 0);
    testing::internal::GetCapturedStdout();
    const auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    const rt::ModuleResult loaded =
        rt::ModuleLoader::load(rt::ModuleFile::archive(scratch / "config.dat"), rt::LoaderContext{domain});
    ASSERT_NE(loaded.root, nullptr) << loaded.error;
    const std::string stored = loaded.root->field("xml").toString();
    EXPECT_EQ(stored, engine::ConfigCodec::encode(kConfig));
    EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*_+-./%"),
              std::string::npos);
}

TEST(ScrambleCommand, RefusesAConfigThatIsNotWellFormed) {
    const test::Scratch scratch;
    for (const char* bad : {"<config><pages>3</config>", "", "just text"}) {
        const auto plain = scratch.put("bad.xml", bad);
        EXPECT_THROW(runScramble({plain.string(), (scratch / "out.dat").string()}), std::runtime_error) << bad;
        EXPECT_FALSE(std::filesystem::exists(scratch / "out.dat")) << bad;
    }
}

TEST(ScrambleCommand, UnscrambleNeedsAModuleWithTheTextField) {
    const test::Scratch scratch;
    scratch.put("other/module.xml", R"(<module version="1"><root><field name="text" value="x"/></root></module>)");
    scratch.put("broken/module.xml", R"(<module version="1"><root><colour/></root></module>)");
    scratch.put("inline/module.xml",
                "<module version=\"1\"><root><field name=\"xml\" value=\"" + engine::ConfigCodec::encode("<c/>") +
                    "\"/></root></module>");
    EXPECT_THROW(runUnscramble({(scratch / "other").string()}), std::runtime_error);
    EXPECT_THROW(runUnscramble({(scratch / "broken").string()}), std::runtime_error);
    EXPECT_THROW(runUnscramble({(scratch / "missing.dat").string()}), std::runtime_error);
    EXPECT_EQ(unscrambled(scratch / "inline"), "<c/>");
}

TEST(ScrambleCommand, RefusesWrongArgumentCounts) {
    EXPECT_THROW(runScramble({"config.xml"}), std::runtime_error);
    EXPECT_THROW(runUnscramble({}), std::runtime_error);
    EXPECT_THROW(runScramble({"a", "b", "--height", "3"}), std::runtime_error);
}

}  // namespace
}  // namespace publish
