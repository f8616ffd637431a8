/*
 * Reads a config once into the page properties that the engine's file naming works from, then
 * answers per page which files belong to it. The constructor validates through ConfigCheck, so an
 * existing layout has passed those checks. Each query copies the shared properties, sets the page
 * number and applies that page's exception, leaving the layout unchanged.
 */
#include "app/publish/BookLayout.h"

#include "app/publish/ConfigCheck.h"
#include "app/publish/XmlText.h"
#include "engine/page/PageFileName.h"
#include "runtime/loading/Loader.h"
#include "runtime/values/Value.h"

namespace publish {

namespace {

// Numbers as the engine converts them: absent or empty is 0.
int wholeNumber(const pugi::xml_node& node, const char* path) {
    return rt::toIntSafe(rt::Value::stringToNumber(XmlText::at(node, path)));
}

}  // namespace

BookLayout::BookLayout(const pugi::xml_node& config, const std::string& label)
    : pages_(wholeNumber(config, "pages")), width_(wholeNumber(config, "width")), height_(wholeNumber(config, "height")) {
    // The counts above are converted before this check; a bad one throws here, so no layout with
    // it comes into being.
    ConfigCheck::require(ConfigCheck::elementProblems(config, label));
    const std::string digits = XmlText::at(config, "content/attr/digits");
    // Without digits in the config, zeroPad keeps the default of PageProperties.
    if (!digits.empty()) page_.zeroPad = wholeNumber(config, "content/attr/digits");
    page_.source = XmlText::at(config, "content/attr/source");
    page_.pattern = XmlText::at(config, "content/attr/pattern");
    page_.ext = XmlText::at(config, "content/attr/ext");
    // substr(1) drops the first character of the default extension.
    if (page_.ext.empty()) page_.ext = std::string(rt::Loader::kDefaultModuleExtension).substr(1);
    page_.pagesOffset = wholeNumber(config, "pagesOffset");
    page_.pages = pages_;
    page_.pagetype = XmlText::at(config, "pageType");
    page_.lpagetype = XmlText::at(config, "lPageType");
    page_.remoteFolder = XmlText::at(config, "remoteFolder");
    // Assigning by page number lets a later exception replace an earlier one as a whole, including
    // its empty fields.
    for (const pugi::xml_node& e : config.first_element_by_path("content/exceptions").children("page"))
        exceptions_[wholeNumber(e, "no")] = {XmlText::at(e, "filename"), XmlText::at(e, "source")};
}

const BookLayout::Exception& BookLayout::exception(int page) const {
    // A static empty exception lets a reference be returned for pages without one.
    static const Exception none;
    const auto it = exceptions_.find(page);
    return it == exceptions_.end() ? none : it->second;
}

std::string BookLayout::fileName(int page) const {
    engine::PageProperties prop = page_;
    prop.page = page;
    return engine::PageFileName::fileName(prop, exception(page).filename);
}

BookLayout::Files BookLayout::files(int page) const {
    engine::PageProperties prop = page_;
    prop.page = page;
    const Exception& e = exception(page);
    const std::string normalSource = e.source.empty() ? prop.source : e.source;
    Files out;
    const auto path = [&](const std::string& type, const char* folder) {
        // Vector pages share the folder V for both sizes; otherwise the caller's N or L is used.
        return engine::PageFileName::path(prop, e.filename, "", type == "vector" ? "V" : folder, &out.refused);
    };
    if (normalSource == "file") out.normal = path(prop.pagetype, "N");
    // The high-res request takes the book's source, not the exception's.
    if (prop.source == "file") out.large = path(prop.lpagetype, "L");
    return out;
}

}  // namespace publish
