/*
 * Sorts a command line in one left-to-right pass into positional arguments, options with values
 * and flags, and throws from the constructor when they don't fit what the command declares.
 * Lookups afterwards read what that pass stored; the text of a number option is converted and
 * range-checked when it is asked for.
 */
#include "app/publish/Arguments.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace publish {

Arguments::Arguments(const std::vector<std::string>& args, size_t positionals,
                     const std::vector<std::string>& options, const std::vector<std::string>& flags) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (!args[i].starts_with("--")) {
            positional_.push_back(args[i]);
            continue;
        }
        const std::string name = args[i].substr(2);
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            flags_.insert(name);
            continue;
        }
        if (std::find(options.begin(), options.end(), name) == options.end())
            throw std::runtime_error("unknown option \"" + args[i] + "\"");
        if (i + 1 == args.size()) throw std::runtime_error("option \"" + args[i] + "\" needs a value");
        // The next argument is taken whatever it looks like, so "--ext --force" stores "--force"
        // as the value of ext. A repeated option keeps its last value.
        options_[name] = args[++i];
    }
    if (positional_.size() != positionals)
        throw std::runtime_error("needs " + std::to_string(positionals) + " arguments, got " +
                                 std::to_string(positional_.size()));
}

std::optional<std::string> Arguments::option(const std::string& name) const {
    const auto it = options_.find(name);
    if (it == options_.end()) return std::nullopt;
    return it->second;
}

int Arguments::wholeNumber(const std::string& name, int fallback, int max) const {
    const std::optional<std::string> text = option(name);
    if (!text) return fallback;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops at the first character it can't use, so comparing `end` is what refuses
    // "12px". The fallback above skips the range check, which lets a caller pass 0 for "not
    // given".
    if (error != std::errc() || end != text->data() + text->size() || value < 1 || value > max)
        throw std::runtime_error("--" + name + " needs a whole number from 1 to " + std::to_string(max));
    return value;
}

}  // namespace publish
