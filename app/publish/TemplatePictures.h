#pragma once

#include <filesystem>
#include <string>

namespace publish {

// The pictures that a page template links with <image href="...">. Pages are drawn from the SVG's
// text, which has no folder to resolve links against, so each linked picture is read from the
// source folder and put into the template as data.
class TemplatePictures {
public:
    // The template with every linked picture inlined. Throws std::runtime_error naming `label` and
    // the link for a picture outside `folder`, missing, unreadable, or not PNG or JPEG.
    static std::string inlined(const std::string& svg, const std::filesystem::path& folder, const std::string& label);

private:
    static std::string dataLink(const std::string& link, const std::filesystem::path& folder, const std::string& label);
};

}  // namespace publish
