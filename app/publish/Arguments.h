#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace publish {

// A command's arguments: positional ones in order, and "--name value" options.
class Arguments {
public:
    // Throws std::runtime_error for an option not in `options`, one without a value, or a
    // positional count other than `positionals`.
    Arguments(const std::vector<std::string>& args, size_t positionals, const std::vector<std::string>& options);

    const std::string& at(size_t i) const { return positional_.at(i); }
    std::optional<std::string> option(const std::string& name) const;
    // The option as a whole number in [1, max]; `fallback` when absent.
    int wholeNumber(const std::string& name, int fallback, int max) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> options_;
};

}  // namespace publish
