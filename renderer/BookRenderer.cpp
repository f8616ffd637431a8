/*
 * Answers the engine's renderer interface by forwarding to the classes that do the work: page
 * objects to BookPage, search text to PlainText, field layout to PageInteraction and pictures to
 * TextPicture. It keeps no state of its own; registerRendererClasses() gives the runtime the
 * factory that makes this class for the code entry.
 */
#include "renderer/BookRenderer.h"

#include "engine/content/items/Audio.h"
#include "engine/content/items/PageInteraction.h"
#include "renderer/BookPage.h"
#include "renderer/text/PlainText.h"
#include "renderer/text/TextPicture.h"
#include "runtime/display/Bitmap.h"
#include "runtime/modules/ClassRegistry.h"
#include "runtime/text/TextField.h"

namespace renderer {

BookRenderer::BookRenderer(rt::Timeline timeline) : rt::MovieClip(std::move(timeline)) {}

// The items reach the engine through External::mg.
void BookRenderer::init(engine::Manager& /*mg*/) {}

std::shared_ptr<engine::PageRenderer> BookRenderer::generate(const std::shared_ptr<engine::Page>& page,
                                                             pugi::xml_node ob, int id, const std::string& /*dataPath*/) {
    // The page number and XML go into the object; dataPath is not passed on, as Object3DItem reads
    // that parameter from the manager.
    return std::make_shared<BookPage>(page, ob, id);
}

void BookRenderer::stopAllInteractions() { engine::PageInteraction::stopShown(); }

std::string BookRenderer::getPlainText(pugi::xml_node source) { return PlainText::of(source); }

std::shared_ptr<rt::DisplayObject> BookRenderer::getTLFText(const std::shared_ptr<rt::TextField>& txtField, bool rtl) {
    return txtField ? engine::PageInteraction::layOut(*txtField, rtl) : nullptr;
}

std::shared_ptr<rt::DisplayObject> BookRenderer::getTLFImage(const std::shared_ptr<rt::TextField>& txtField, bool rtl) {
    return txtField ? TextPicture::of(*txtField, rtl) : nullptr;
}

// The mode is static in BookPage, so it reaches the pages of other renderer instances too.
void BookRenderer::enterBitmapDrawMode() { BookPage::setBitmapDrawMode(true); }

void BookRenderer::exitBitmapDrawMode() { BookPage::setBitmapDrawMode(false); }

void BookRenderer::end() { engine::Audio::releaseShared(); }

void registerRendererClasses() {
    rt::ClassRegistry::instance().defineCodeEntry(BookRenderer::CODE_ENTRY,
                                                  rt::ClassRegistry::factoryOf<BookRenderer>());
}

}  // namespace renderer
