// The reader executable as a user starts it, headless: both sample books open to their first page,
// and a folder that is no book ends the run at once with a plain message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/shell/ShellTestSupport.h"

namespace shell::test {
namespace {

struct ReaderRun {
    int status = -1;
    std::string output;  // stdout and stderr
    double seconds = 0;
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

ReaderRun runCommand(const std::string& command) {
    const auto began = std::chrono::steady_clock::now();
    ReaderRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return run;
}

// Started in `folder` when one is given; `program` is the reader's command, quoted.
ReaderRun runReader(const std::string& arguments, const std::string& storage, const std::string& folder = "",
                    const std::string& program = quoted(READER_EXECUTABLE)) {
    return runCommand((folder.empty() ? "" : "cd " + quoted(folder) + " && ") + "READER_STORAGE_DIR=" +
                      quoted(storage) + " " + program + " --headless " + arguments);
}

TEST(ReaderEndToEndTest, BothSampleBooksOpenToTheirFirstPage) {
    for (const char* book : {"english", "arabic"}) {
        SCOPED_TRACE(book);
        TempFolder storage, out;
        const std::string png = out.path() + "first.png";
        const ReaderRun run = runReader("--book " + std::string(book) + " --out " + quoted(png), storage.path());
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::exists(png)) << run.output;
        // The user sees the reader's own messages, not the start steps; those are in the log file.
        EXPECT_EQ(run.output.find("step "), std::string::npos) << run.output;
        EXPECT_TRUE(fs::exists(storage.file("reader.log")));
    }
}

TEST(ReaderEndToEndTest, WritesNoPictureThatWasNotAskedFor) {
    TempFolder storage, work;
    const ReaderRun run = runReader("--book arabic --frames 1", storage.path(), work.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_empty(work.path())) << run.output;
}

TEST(ReaderEndToEndTest, AFolderThatIsNoBookEndsAtOnceWithAPlainMessage) {
    TempFolder storage, notABook, out;
    const ReaderRun run = runReader("--book " + quoted(notABook.path()) + " --out " + quoted(out.path() + "x.png"),
                              storage.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("the book cannot be opened"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(notABook.path() + "settings.dat"), std::string::npos) << run.output;
    // Far below the engine's 15 s time-out: the reader ends as soon as the settings fail, instead of
    // waiting for anything (the run takes about 0.2 s; sanitized builds on a busy machine, over 1 s).
    EXPECT_LT(run.seconds, 5.0);
}

TEST(ReaderEndToEndTest, AMissingFirstPageFileIsNamedAtOnceAndTheReaderGoesOn) {
    TempFolder storage, book(booksDir() + "arabic-geography");
    fs::remove(book.file("data/N/page001.jpg"));
    const ReaderRun run = runReader("--book " + quoted(book.path()) + " --frames 1", storage.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(book.path() + "data/N/page001.jpg failed: "), std::string::npos) << run.output;
    // Far below the engine's and the reader's time-outs: nothing waits for the picture that is not there.
    EXPECT_LT(run.seconds, 5.0);
}

TEST(ReaderEndToEndTest, AnInstalledReaderFindsItsModulesAndBooksFromItsOwnPlace) {
    TempFolder prefix, storage, out;
    const ReaderRun install = runCommand(quoted(READER_CMAKE) + " --install " + quoted(READER_BUILD_DIR) + " --prefix " +
                                         quoted(prefix.path()));
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_TRUE(fs::exists(prefix.file("share/reader/engine/Corvadex.mod")));
    EXPECT_FALSE(fs::exists(prefix.file("share/reader/engine/CMakeFiles")));
    // Without the build's folders in sight: the variables are cleared and the run starts elsewhere.
    const ReaderRun run = runReader("--book arabic --out " + quoted(out.path() + "a.png"), storage.path(), out.path(),
                                    "env -u READER_BOOKS_DIR -u READER_ENGINE_DIR " + quoted(prefix.path() + "bin/reader"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(out.file("a.png")));
}

}  // namespace
}  // namespace shell::test
