#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "runtime/time/Scheduler.h"
#include "tests/runtime/loading/LoadTestSupport.h"
#include "tests/runtime/loading/LocalHttpServer.h"

namespace rt::test {

// A fresh main loop, a local HTTP server and a scratch folder for every test.
class LoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::instance().reset();
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("rt-load-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        Scheduler::instance().reset();
        std::filesystem::remove_all(dir);
    }

    std::string writeFile(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // `n` bytes that differ from their neighbours, so a misplaced chunk shows.
    static std::string patterned(size_t n) {
        std::string out(n, '\0');
        for (size_t i = 0; i < n; ++i) out[i] = char((i * 131 + i / 251) & 0xFF);
        return out;
    }

    LocalHttpServer server;
    std::filesystem::path dir;
};

}  // namespace rt::test
