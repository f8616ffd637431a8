#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace publish {

// A command's arguments: positional ones in order, "--name value" options and "--name" flags.
class Arguments {
public:
    // Throws std::runtime_error for an option not in `options` or `flags`, an option without a
    // value, or a positional count other than `positionals`.
    Arguments(const std::vector<std::string>& args, size_t positionals, const std::vector<std::string>& options,
              const std::vector<std::string>& flags = {});

    const std::string& at(size_t i) const { return positional_.at(i); }
    std::optional<std::string> option(const std::string& name) const;
    bool flag(const std::string& name) const { return flags_.count(name) > 0; }
    // The option as a whole number in [1, max]; `fallback` when absent.
    int wholeNumber(const std::string& name, int fallback, int max) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> options_;
    std::set<std::string> flags_;
};

}  // namespace publish
