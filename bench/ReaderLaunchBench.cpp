// Launch to first page on screen: the reader executable started headless on a sample book, timed
// from the spawn until it exits, which it does one frame after the first page has been drawn. The
// run includes the whole start-up chain (settings, store, splash, modules, skin, fonts, engine)
// and its timed waits on the virtual clock (the splash's 1 s and 3 s pass as frames, not as time).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Exit status of the reader on `book`, or -1 when it could not be started.
int launch(const std::string& book, const std::string& storage) {
    setenv("READER_STORAGE_DIR", storage.c_str(), 1);
    std::vector<std::string> args{READER_EXECUTABLE, "--headless", "--book", book, "--frames", "1", "--out", ""};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_LaunchToFirstPage(benchmark::State& state, const char* book) {
    const std::string storage = (std::filesystem::temp_directory_path() / "reader-launch-bench").string();
    for (auto _ : state) {
        if (launch(book, storage) != 0) {
            state.SkipWithError("the reader did not show the first page");
            break;
        }
    }
    std::filesystem::remove_all(storage);
}

BENCHMARK_CAPTURE(BM_LaunchToFirstPage, english, "english")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LaunchToFirstPage, arabic, "arabic")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
