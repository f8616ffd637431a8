/*
 * Maps the config's source text to a load source by exact, case-sensitive comparison.
 */
#include "engine/page/PageLoadRequest.h"

namespace engine {

PageLoadRequest::Source PageLoadRequest::sourceNamed(std::string_view text) {
    if (text == "file") return Source::File;
    if (text == "class") return Source::Class;
    return Source::None;
}

}  // namespace engine
