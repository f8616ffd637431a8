#include "app/publish/BookLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/publish/XmlText.h"
#include "runtime/values/Value.h"

namespace publish {

namespace {

// The element's text as a whole number; absent or empty reads as 0.
int wholeNumber(const pugi::xml_node& node, const char* path) {
    const std::string t = XmlText::at(node, path);
    const double n = rt::Value::stringToNumber(t);
    if (!std::isfinite(n) || n != std::floor(n) || std::fabs(n) > 1e6)
        throw std::runtime_error(std::string("config: <") + path + "> \"" + t + "\" is not a whole number");
    return int(n);
}

}  // namespace

BookLayout::BookLayout(const pugi::xml_node& config)
    : pages_(wholeNumber(config, "pages")),
      width_(wholeNumber(config, "width")),
      height_(wholeNumber(config, "height")),
      digits_(wholeNumber(config, "content/attr/digits")),
      pagesOffset_(wholeNumber(config, "pagesOffset")),
      pattern_(XmlText::at(config, "content/attr/pattern")),
      ext_(XmlText::at(config, "content/attr/ext")) {
    if (pages_ < 1) throw std::runtime_error("config: <pages> must be at least 1");
    if (width_ < 1 || height_ < 1) throw std::runtime_error("config: <width> and <height> must be at least 1");
    // Without an extension the reader expects module files, which this tool does not make.
    if (ext_.empty()) throw std::runtime_error("config: <content/attr/ext> is empty");
    for (const pugi::xml_node& e : config.first_element_by_path("content/exceptions").children("page")) {
        exceptionNames_[wholeNumber(e, "no")] = XmlText::at(e, "filename");
    }
}

std::string BookLayout::fileName(int page) const {
    if (const auto it = exceptionNames_.find(page); it != exceptionNames_.end() && !it->second.empty())
        return it->second;
    const std::string number = std::to_string(page + pagesOffset_);
    const int digitCount = int(number.size()) - (number[0] == '-' ? 1 : 0);
    return pattern_ + std::string(size_t(std::max(0, digits_ - digitCount)), '0') + number;
}

}  // namespace publish
