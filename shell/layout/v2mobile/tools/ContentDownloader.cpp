/*
 * Tests whether the engine config exists by loading it, first under the data path and, if that
 * load fails, in the book's storage folder. The second probe starts inside the first one's failure
 * handler, so the two never overlap within one check. Success leads to the callback, in the stored
 * case after the data path has moved and the fonts are loaded. If both places fail, the start ends
 * in Manager::fail and the callback is not called.
 */
#include "shell/layout/v2mobile/tools/ContentDownloader.h"

#include <memory>
#include <string>

#include "engine/control/CorvadexV2.h"
#include "runtime/events/Event.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/URLLoader.h"
#include "runtime/storage/AppStorage.h"
#include "shell/Manager.h"
#include "shell/Screen.h"

namespace shell {

namespace {

// One probe at a time in the whole application.
std::shared_ptr<rt::URLLoader>& probe() {
    // Owns the running loader, since its handlers hold it only weakly and probeAt's own pointer
    // ends with the call.
    static std::shared_ptr<rt::URLLoader> loader;
    return loader;
}

// Gives "config.xml" in debug mode, else the engine's extension, or "config.dat" while there is no
// engine.
std::string configFile() {
    auto& mg = Manager::getInstance();
    const bool debug = mg.cx && mg.cx->getParamVar("configDebug").toBoolean();
    const std::string ext = debug ? "xml" : (mg.cx ? mg.cx->getParamVar("configFileExtension").toString() : "dat");
    return "config." + ext;
}

void probeAt(const std::string& folder, std::function<void()> found, std::function<void()> missing) {
    auto loader = std::make_shared<rt::URLLoader>(rt::URLLoaderDataFormat::Binary);
    probe() = loader;
    // A strong pointer in the loader's own listeners would be a cycle that keeps it alive.
    std::weak_ptr<rt::URLLoader> weak = loader;
    loader->addEventListener(rt::Event::COMPLETE, [weak, found](rt::Event&) {
        if (weak.lock()) found();
    });
    loader->addEventListener(rt::IOErrorEvent::IO_ERROR, [weak, missing](rt::Event&) {
        if (weak.lock()) missing();
    });
    // The name is appended directly, so the folder must bring its own closing slash.
    loader->load(rt::URLRequest(folder + configFile()));
}

}  // namespace

void ContentDownloader::checkIfShouldDownload(std::function<void()> callback) {
    auto& mg = Manager::getInstance();
    const std::string dataPath = mg.param("dataPath").toString();
    probeAt(dataPath, callback, [callback, dataPath] {
        auto& mg = Manager::getInstance();
        const std::string relative = "books/" + mg.setting("bookName") + "/";
        auto stored = rt::AppStorage::resolve(relative);
        // An empty book name would make the path "books//", which belongs to no book, so it counts
        // as not stored.
        if (!stored || mg.setting("bookName").empty()) {
            mg.fail("The book's data is not in " + dataPath + " (no " + configFile() + ")");
            return;
        }
        const std::string folder = stored->string() + (stored->string().ends_with('/') ? "" : "/");
        probeAt(
            folder,
            [callback, folder] {
                auto& mg = Manager::getInstance();
                // Moved before loadFonts and the callback, so both run with the stored folder in
                // place.
                mg.param("dataPath", folder);
                // The fonts of a stored book come from its own folder.
                mg.ui->loadFonts(callback);
            },
            [dataPath, folder] {
                Manager::getInstance().fail("The book's data is neither in " + dataPath + " nor in " + folder +
                                            " (no " + configFile() + "), and downloading it is not built yet");
            });
    });
}

}  // namespace shell
