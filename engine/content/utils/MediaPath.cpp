/*
 * Builds the path of a media file and refuses names that leave its folder.
 */
#include "engine/content/utils/MediaPath.h"

#include "engine/Manager.h"
#include "engine/page/PageFileName.h"

namespace engine {

std::optional<std::string> MediaPath::of(std::string_view folder, const std::string& name) {
    Manager& mg = Manager::getInstance();
    if (name.empty() || !PageFileName::staysInside(name)) {
        mg.log("data/" + std::string(folder) + "/" + name + ": refused, the name leaves the media folder");
        return std::nullopt;
    }
    // No slash is added after dataPath: "book/" and "a.mp3" give "book/data/audio/a.mp3".
    return mg.param("dataPath").toString() + "data/" + std::string(folder) + "/" + name;
}

}  // namespace engine
