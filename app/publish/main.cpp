// The publishing tool: turns readable sources into the files a book ships.
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/publish/Command.h"

namespace {

// Both the usage text and the dispatch in main() read this table, so a new command needs just one
// entry here. The order is the order in which the commands are listed.
constexpr publish::Command kCommands[] = {
    {"pack", "<sourceFolder> <output.mod>", "check a module folder and write it as a module file", publish::runPack},
    {"scramble", "<config.xml> <config.dat | configModuleFolder> [--force]",
     "check the engine config and the page files beside it, and write the config in its stored, scrambled form",
     publish::runScramble},
    {"unscramble", "<config.dat | configModuleFolder>", "print the plain engine config of a stored one",
     publish::runUnscramble},
    {"thumbs", "<bookFolder> [--height N] [--ext dat]",
     "write data/thumbs/<page + 1>.png of every page the stored config names (default 120 high)", publish::runThumbs},
    {"book",
     "<sourceFolder> <outFolder> [--force] [--ext dat] [--width W] [--height H] [--format jpg|png] [--thumb-height N]",
     "build a whole book folder from a folder of page pictures or a readable source with book.xml "
     "(see docs/publishing.md)",
     publish::runBook},
};

void printUsage(std::ostream& out) {
    out << "usage: publish <command> <arguments>\n\ncommands:\n";
    for (const publish::Command& c : kCommands)
        out << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means that no command was run because its name was missing or unknown; 1 means
    // that a command threw. Otherwise the code is the command's own return value, or 0 for help.
    if (argc < 2) {
        printUsage(std::cerr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        // Help that was asked for goes to stdout; usage shown because of a mistake goes to stderr.
        printUsage(std::cout);
        return 0;
    }
    for (const publish::Command& c : kCommands) {
        if (name != c.name) continue;
        try {
            // The command gets only what follows its name: "publish thumbs book" passes one
            // argument, and "publish thumbs" passes an empty list.
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            // One line for each problem.
            std::istringstream lines(e.what());
            // An exception text may hold several lines, and each is printed with the command's
            // name in front.
            for (std::string line; std::getline(lines, line);) std::cerr << c.name << ": " << line << "\n";
            return 1;
        }
    }
    std::cerr << "publish: unknown command \"" << name << "\"\n\n";
    printUsage(std::cerr);
    return 2;
}
