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

// Started in `folder` when one is given.
ReaderRun runReader(const std::string& arguments, const std::string& storage, const std::string& folder = "") {
    const std::string command = (folder.empty() ? "" : "cd " + quoted(folder) + " && ") +
                                "READER_STORAGE_DIR=" + quoted(storage) + " " + quoted(READER_EXECUTABLE) +
                                " --headless " + arguments + " 2>&1";
    const auto began = std::chrono::steady_clock::now();
    ReaderRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return run;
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

TEST(ReaderEndToEndTest, AFolderThatIsNoBookEndsWithAPlainMessageWithinASecond) {
    TempFolder storage, notABook, out;
    const ReaderRun run = runReader("--book " + quoted(notABook.path()) + " --out " + quoted(out.path() + "x.png"),
                              storage.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("the book cannot be opened"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(notABook.path() + "settings.dat"), std::string::npos) << run.output;
    EXPECT_LT(run.seconds, 1.0);
}

}  // namespace
}  // namespace shell::test
