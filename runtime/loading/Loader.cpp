/*
 * Loads a picture or module in two stages: a worker fetches and prepares the bytes, then finish()
 * on the main thread builds the content, adds it as a child and dispatches the closing events.
 * load() and loadBytes() both go through begin(), which clears the previous load, and run(), which
 * starts the LoadJob. Listeners may call back into the Loader during any dispatch, so state is
 * updated before events go out, and `generation_` shows whether a load was closed or replaced
 * meanwhile.
 */
#include "runtime/loading/Loader.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <string_view>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/loading/FetchRelay.h"
#include "runtime/loading/Fetcher.h"
#include "runtime/loading/ImageDecoder.h"
#include "runtime/loading/LoadEvent.h"

namespace rt {

namespace {

constexpr std::string_view kZipSignature("PK\x03\x04", 4);

// Shared by all Loaders and not locked, so it belongs to the main thread; load() copies the
// extension for the worker.
struct ModuleConfig {
    ModuleFactory factory;
    std::string extension = Loader::kDefaultModuleExtension;
};

ModuleConfig& moduleConfig() {
    static ModuleConfig config;
    return config;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    // An empty suffix matches nothing, otherwise every source without an extension to compare,
    // such as those from loadBytes(), would count as a module.
    if (suffix.empty() || s.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The factory's root for `source`, or nullptr with `error` set.
std::shared_ptr<DisplayObject> buildModule(const ModuleSource& source, const LoaderContext& context,
                                           std::string& error) {
    const ModuleFactory& factory = moduleConfig().factory;
    if (!factory) {
        error = "no module factory to load " + (source.path.empty() ? std::string("bytes") : source.path);
        return nullptr;
    }
    try {
        ModuleResult made = factory(source, context);
        // A null root is always given some error text, and finish() reports it.
        if (!made.root) error = made.error.empty() ? "the module has no root" : std::move(made.error);
        return std::move(made.root);
    } catch (const std::exception& e) {
        error = std::string("module: ") + e.what();
        return nullptr;
    }
}

}  // namespace

// What a worker made of the bytes: a picture, a module for the main thread, or an error.
struct Loader::Prepared {
    // At most one of `picture` and `module` is set; with neither, the load ends with `error`.
    std::string error;
    std::shared_ptr<BitmapData> picture;
    std::optional<ModuleSource> module;
    uint64_t size = 0;
};

Loader::Loader() : info_(std::make_shared<LoaderInfo>()) {}

Loader::~Loader() = default;

void Loader::setModuleFactory(ModuleFactory factory) { moduleConfig().factory = std::move(factory); }

void Loader::setModuleExtension(std::string extension) { moduleConfig().extension = std::move(extension); }

void Loader::load(const URLRequest& request, LoaderContext context) {
    const Fetcher::Target target = Fetcher::resolve(request.url, options_.baseDirectory);
    begin(target.location);
    // Module files are told by name; a query string is not part of it.
    std::string path = target.location;
    // "a.mod?v=2" becomes "a.mod" and matches the extension. File paths are left whole, since '?'
    // and '#' may be part of a file's name.
    if (target.kind == Fetcher::Target::Kind::Http) path = path.substr(0, path.find_first_of("?#"));
    run(
        [request, options = options_, path = std::move(path), extension = moduleConfig().extension,
         events = info_->fetchEvents()](const LoadJob::Channel& channel) {
            FetchRelay relay(channel, events, FetchRelay::Bytes::Keep);
            const Fetcher::Outcome outcome = Fetcher::fetch(request, options, relay, true);
            relay.flush();
            if (!outcome.error.empty()) return Prepared{outcome.error, nullptr, std::nullopt, 0};
            return prepare({path, relay.takeBytes(), outcome.folder}, extension);
        },
        std::move(context));
}

// With no path and no extension, only the ZIP signature can make these bytes a module.
void Loader::loadBytes(std::string bytes, LoaderContext context) {
    begin({});
    run([bytes = std::move(bytes)](const LoadJob::Channel&) mutable {
        return prepare({{}, std::move(bytes), false}, {});
    }, std::move(context));
}

// close() comes first so that "unload" listeners run with no load in progress. It also clears
// `context_`, so run() must store the new context after this.
void Loader::begin(std::string url) {
    close();
    unload();
    info_->url_ = std::move(url);
    info_->setCounts(0, 0);
}

void Loader::run(Preparation work, LoaderContext context) {
    context_ = std::move(context);
    // The plain `this` relies on the Loader being the job's only lasting owner: once the Loader is
    // gone, LoadJob drops whatever was posted.
    auto done = [this](Prepared p) { finish(std::move(p)); };
    job_ = LoadJob::start(
        [work = std::move(work), done](const LoadJob::Channel& channel) {
            // work(channel) runs here on the worker, while the capture is made; only `done` waits
            // for the main thread. An exception from the work leaves before anything is posted and
            // reaches the second function.
            channel.post([done, prepared = work(channel)]() mutable { done(std::move(prepared)); });
        },
        [done, url = info_->url()](const std::string& reason) {
            done(Prepared{(url.empty() ? std::string("bytes") : url) + ": " + reason, nullptr, std::nullopt, 0});
        });
}

// Runs on the worker. The module tests come before decoding, so a picture whose name has the
// module extension is still treated as a module. The size is read before `source` is moved away.
Loader::Prepared Loader::prepare(ModuleSource source, const std::string& moduleExtension) {
    const uint64_t size = source.bytes.size();
    if (source.isFolder || endsWithNoCase(source.path, moduleExtension) ||
        std::string_view(source.bytes).starts_with(kZipSignature))
        return {{}, nullptr, std::move(source), size};
    ImageDecoder::Result decoded = ImageDecoder::decode(source.bytes);
    return {std::move(decoded.error), std::move(decoded.bitmap), std::nullopt, size};
}

void Loader::finish(Prepared prepared) {
    auto self = sharedDispatcher();  // an "init" listener may drop the last outside reference
    // Dropped before any event, so that loading() is already false for listeners and a load they
    // start keeps its own job.
    job_.reset();
    const LoaderContext context = std::move(context_);
    std::shared_ptr<DisplayObject> content;
    if (prepared.picture)
        content = std::make_shared<Bitmap>(std::move(prepared.picture), PixelSnapping::Auto, true);
    else if (prepared.module)
        content = buildModule(*prepared.module, context, prepared.error);
    if (!content) {
        info_->dispatchEnd(prepared.error);
        return;
    }
    // The total may be 0 when the length was not known: 500 bytes read then give 500 of 500. A
    // larger total is kept.
    info_->setCounts(prepared.size, std::max(info_->bytesTotal(), prepared.size));
    install(std::move(content));
    // An "init" listener may call load() or close(), which changes `generation_`; the ending of
    // this load is then not dispatched. unload() alone does not change it.
    const uint64_t generation = generation_;
    info_->dispatchEvent(Event(LoadEvent::INIT));
    if (generation == generation_) info_->dispatchEnd({});
}

void Loader::install(std::shared_ptr<DisplayObject> content) {
    info_->content_ = content;
    addChild(std::move(content));
}

// The content is moved out first, so listeners find none and a nested unload() does nothing. It
// may have been given another parent since, and is then left there.
void Loader::unload() {
    std::shared_ptr<DisplayObject> content = std::move(info_->content_);
    if (!content) return;
    if (content->parent().get() == this) removeChild(content);
    info_->dispatchEvent(Event(LoadEvent::UNLOAD));
}

void Loader::close() {
    // Grows even without a job, because finish() has already dropped its job when it dispatches
    // "init".
    ++generation_;
    if (job_) job_->cancel();
    job_.reset();
    context_ = {};
}

}  // namespace rt
