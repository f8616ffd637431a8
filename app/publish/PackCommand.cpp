/*
 * Packs a folder into a module file, returning 2 for a wrong argument count, 1 after printing the
 * packer's error, or 0 after printing the entry count.
 */
#include <iostream>

#include "app/publish/Command.h"
#include "runtime/modules/ModulePacker.h"

namespace publish {

int runPack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::cerr << "pack: needs a source folder and an output file\n";
        return 2;
    }
    const rt::PackResult packed = rt::ModulePacker::pack(args[0], args[1]);
    if (!packed.ok()) {
        std::cerr << packed.error << "\n";
        return 1;
    }
    std::cout << args[1] << ": " << packed.entries.size() << " entries\n";
    return 0;
}

}  // namespace publish
