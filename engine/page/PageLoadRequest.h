#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {
class DisplayObject;
}

namespace zentrik {
class SequentialLoader;
}

namespace engine {

// What PageCore::loadPageContent loads or makes, and how it shows the wait. Every field is optional.
struct PageLoadRequest {
    // Gets the picture: for a file the loader and true, for a class the new instance and false.
    using Callback = std::function<void(std::shared_ptr<rt::DisplayObject> picture, bool fromFile)>;

    enum class Source {
        None,   // nothing to load or make
        File,   // load `url`
        Class,  // make the library class named `url`
    };
    // The config's texts for a source: "file", "class"; any other text is None.
    static Source sourceNamed(std::string_view text);

    Source source = Source::None;
    std::string url;
    Callback callback;
    // The queue the file waits in; without one it loads at once.
    std::shared_ptr<zentrik::SequentialLoader> pageLoader;
    std::string preloaderClass;
    // Wins over preloaderClass.
    std::shared_ptr<rt::DisplayObject> preloaderInstance;
    std::optional<int> preloaderLevel;
    bool preloaderCentered = false;
    // Seconds to show the preloader before the load starts.
    double preloaderDelay = 0;
};

}  // namespace engine
