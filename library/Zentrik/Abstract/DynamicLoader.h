#pragma once

#include <utility>

#include "runtime/loading/Loader.h"

namespace zentrik {

// A display loader that its users tag with named fields (`id`, `xml`; see DisplayObject::field).
// The loading queue drives it through the three calls below, so a loader kind can add to what
// starting, closing and unloading do, or refuse them by throwing.
class DynamicLoader : public rt::Loader {
public:
    virtual void startLoad(const rt::URLRequest& request, rt::LoaderContext context) { load(request, std::move(context)); }
    virtual void closeLoad() { close(); }
    virtual void unloadContent() { unload(); }
};

}  // namespace zentrik
