#pragma once

#include <memory>
#include <string_view>

#include <pugixml.hpp>

#include "runtime/values/Value.h"

namespace shell {

// The shell's parameter bag: a closed set of keys, each with its default. A key outside the set is
// an rt::ArgumentError for reads and writes alike, so a misspelt key never makes a new parameter.
// The four documents are no Values: they are typed members, and reading their keys through get()
// gives the document's text (undefined while unset) for outside readers.
class Params {
public:
    Params();

    // Throws rt::ArgumentError for a key outside the set.
    rt::Value get(std::string_view key) const;
    // Throws rt::ArgumentError for a key outside the set and for a document key (use the members).
    void set(std::string_view key, rt::Value value);
    static bool known(std::string_view key);

    std::shared_ptr<pugi::xml_document> settingsXML;
    std::shared_ptr<pugi::xml_document> stylesXML;
    std::shared_ptr<pugi::xml_document> layoutXML;
    std::shared_ptr<pugi::xml_document> chaptersXML;

private:
    const std::shared_ptr<pugi::xml_document>* document(std::string_view key) const;

    rt::Value bag_;
};

}  // namespace shell
