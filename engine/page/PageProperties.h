#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace engine {

// What the controller reads from the config for one page when it makes it. The nodes point into
// `config`, which the record keeps alive: a restart replaces the config, pages keep theirs.
struct PageProperties {
    int page = 0;
    double width = 0;
    double height = 0;
    std::string source;   // content/attr/source
    std::string pattern;  // content/attr/pattern
    std::optional<int> zeroPad;  // content/attr/digits; none when the element is empty
    std::string ext;      // content/attr/ext, or the platform's module-file extension ("mod")
    int pagesOffset = 0;  // absent or not a number: 0
    int pages = 0;
    std::string pagetype;      // pageType
    std::string lpagetype;     // lPageType
    std::string remoteFolder;
    pugi::xml_node exception;    // the last content/exceptions/page of this number, or empty
    pugi::xml_node interaction;  // the last content/display/page of this number, or empty
    std::vector<pugi::xml_node> pageAudio;  // content/pageAudio
    std::shared_ptr<const pugi::xml_document> config;
};

}  // namespace engine
