#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/loading/LoadJob.h"
#include "runtime/loading/LoadOptions.h"
#include "runtime/loading/LoaderInfo.h"
#include "runtime/loading/ModuleFactory.h"
#include "runtime/loading/URLRequest.h"

namespace rt {

// Loads a picture (PNG, JPEG, SVG: decoded on a worker) or a module, and shows it as its only child.
// A picture becomes a smoothed Bitmap. A module (a file with the module extension, a ZIP archive,
// or a folder) goes to the module factory on the main thread. Progress and the end of the load are
// reported by contentLoaderInfo(), always from the main loop.
class Loader : public DisplayObjectContainer {
public:
    static constexpr const char* kDefaultModuleExtension = ".mod";

    Loader();
    ~Loader() override;

    const std::shared_ptr<LoaderInfo>& contentLoaderInfo() const { return info_; }
    const std::shared_ptr<DisplayObject>& content() const { return info_->content(); }
    LoadOptions& options() { return options_; }

    // A running load is closed and the content unloaded first.
    void load(const URLRequest& request, LoaderContext context = {});
    // As load(), from bytes in memory: "init" and "complete", or "ioError".
    void loadBytes(std::string bytes, LoaderContext context = {});
    // Removes the content and dispatches "unload"; nothing happens without content.
    void unload();
    // Cancels the running load: it dispatches nothing more.
    void close();
    bool loading() const { return job_ != nullptr; }

    // Main thread. Without a factory, modules end in "ioError".
    static void setModuleFactory(ModuleFactory factory);
    // Compared without regard to case; ".mod" by default.
    static void setModuleExtension(std::string extension);

private:
    struct Prepared;
    using Preparation = std::function<Prepared(const LoadJob::Channel&)>;

    static Prepared prepare(ModuleSource source, const std::string& moduleExtension);
    void begin(std::string url);
    void run(Preparation work, LoaderContext context);
    void finish(Prepared prepared);
    void install(std::shared_ptr<DisplayObject> content);

    std::shared_ptr<LoaderInfo> info_;
    LoadOptions options_;
    std::shared_ptr<LoadJob> job_;
    LoaderContext context_;  // of the running load; kept here, not on the worker
    uint64_t generation_ = 0;  // grows when a load is closed or replaced
};

}  // namespace rt
