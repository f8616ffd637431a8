#pragma once

#include <string>
#include <vector>

namespace publish {

// One command of the publishing tool: `publish <name> <arguments...>`.
struct Command {
    const char* name;
    const char* usage;  // the arguments, as the help shows them
    const char* summary;
    // The process's exit status; messages go to stdout and stderr.
    int (*run)(const std::vector<std::string>& args);
};

int runPack(const std::vector<std::string>& args);
int runScramble(const std::vector<std::string>& args);
int runUnscramble(const std::vector<std::string>& args);
int runThumbs(const std::vector<std::string>& args);
int runBook(const std::vector<std::string>& args);

}  // namespace publish
