#pragma once

#include <filesystem>
#include <string>

#include "app/publish/FileIO.h"

namespace publish::test {

// A scratch folder for one test, with helpers to lay files into it.
class Scratch {
public:
    std::filesystem::path operator/(const std::string& relative) const { return folder_.path() / relative; }
    std::filesystem::path put(const std::string& relative, const std::string& bytes) const {
        FileIO::write(*this / relative, bytes);
        return *this / relative;
    }

private:
    FileIO::TemporaryFolder folder_;
};

}  // namespace publish::test
