#pragma once

#include <fstream>
#include <string>

#include "runtime/values/Value.h"

namespace reader {

// The reader as the shell's host: the start options it hands the shell, in this one place, and the
// log. Every book folder holds its settings, skin and start-up modules; the engine and the content
// renderer are shared by all books and lie in the modules folder, so the host's hooks point the
// shell's and the engine's loads of them there.
class ReaderHost {
public:
    // Both folders end with '/'. `logPath`: the log file (replaced); `verbose`: the log goes to stderr too.
    ReaderHost(std::string bookFolder, std::string modulesFolder, const std::string& logPath, bool verbose);

    // The shell's host options: basePath and dataPath (the book folder), log, hooksClass.
    rt::Value startOptions();
    void log(const std::string& line);

private:
    // A load of one of the shared modules goes to the modules folder.
    void redirect(const rt::Value& request) const;

    std::string book_;
    std::string modules_;
    std::ofstream logFile_;
    bool verbose_;
};

}  // namespace reader
