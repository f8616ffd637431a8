/*
 * Keeps two separate tables of factories, one for behaviours and one for code entries, in a single
 * registry for the whole process. The same name can stand in both without a clash, and the public
 * methods only choose the table for the shared find() and names().
 */
#include "runtime/modules/ClassRegistry.h"

namespace rt {

ClassRegistry& ClassRegistry::instance() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::defineBehaviour(std::string name, Factory factory) {
    behaviours_.insert_or_assign(std::move(name), std::move(factory));
}

void ClassRegistry::defineCodeEntry(std::string name, Factory factory) {
    codeEntries_.insert_or_assign(std::move(name), std::move(factory));
}

const ClassRegistry::Factory* ClassRegistry::behaviour(std::string_view name) const { return find(behaviours_, name); }

const ClassRegistry::Factory* ClassRegistry::codeEntry(std::string_view name) const { return find(codeEntries_, name); }

std::vector<std::string> ClassRegistry::behaviourNames() const { return names(behaviours_); }

std::vector<std::string> ClassRegistry::codeEntryNames() const { return names(codeEntries_); }

// An entry with an empty factory counts as missing, so a non-null result can be called. The
// pointer leads into the table: registering the name again changes the function behind it.
const ClassRegistry::Factory* ClassRegistry::find(const Table& table, std::string_view name) {
    auto it = table.find(name);
    return it != table.end() && it->second ? &it->second : nullptr;
}

std::vector<std::string> ClassRegistry::names(const Table& table) {
    std::vector<std::string> out;
    for (const auto& [name, factory] : table) out.push_back(name);
    return out;
}

}  // namespace rt
