#pragma once

#include <memory>
#include <string>

#include "runtime/loading/LoadingDispatcher.h"

namespace rt {

class DisplayObject;

// What a Loader reports about its load: "open", "httpStatus", "progress", then "init" (the content
// is in place) and "complete", or "ioError"; "unload" when the content goes.
class LoaderInfo : public LoadingDispatcher {
public:
    const std::string& url() const { return url_; }
    // nullptr until "init" and after unload.
    const std::shared_ptr<DisplayObject>& content() const { return content_; }

private:
    friend class Loader;

    std::string url_;
    std::shared_ptr<DisplayObject> content_;
};

}  // namespace rt
