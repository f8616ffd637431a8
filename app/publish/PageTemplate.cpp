/*
 * Fills an SVG template in one pass from left to right, joining the text between the {{name}}
 * places with each place's value. Words from the page are escaped because they land inside markup.
 * Inserted text is not scanned again, so a "{{" in a page's words stays as it is.
 */
#include "app/publish/PageTemplate.h"

#include <stdexcept>

#include "app/publish/XmlText.h"

namespace publish {

namespace {

// Line spacing inside a paragraph and the larger step to a paragraph's first line.
constexpr const char* kLineStep = "1.45em";
constexpr const char* kParagraphStep = "2.1em";

std::string body(const SourcePage& page) {
    std::string out;
    for (const std::vector<std::string>& paragraph : page.paragraphs) {
        for (size_t i = 0; i < paragraph.size(); ++i) {
            // Two paragraphs of two lines get the steps 0, 1.45em, 2.1em, 1.45em. Testing out
            // rather than the paragraph's index keeps the first visible line at 0 even after empty
            // paragraphs.
            const char* step = out.empty() ? "0" : i == 0 ? kParagraphStep : kLineStep;
            out += std::string("<tspan x=\"0\" dy=\"") + step + "\">" + XmlText::escaped(paragraph[i]) + "</tspan>";
        }
    }
    return out;
}

}  // namespace

std::string PageTemplate::value(const std::string& place, const SourcePage& page, int pageNumber, int width,
                                int height) const {
    if (place == "width") return std::to_string(width);
    if (place == "height") return std::to_string(height);
    if (place == "kind") return XmlText::escaped(page.kind);
    if (place == "title") return XmlText::escaped(page.title);
    if (place == "body") return body(page);
    if (place == "folio") return std::to_string(pageNumber + 1);
    if (place == "figure") {
        if (page.figure.empty()) return {};
        const std::string id = "fig-" + page.figure;
        // The search is for the literal text, so the template must write the id in double quotes.
        if (svg_.find("id=\"" + id + "\"") == std::string::npos)
            throw std::runtime_error("page " + std::to_string(pageNumber) + ": the template has no figure \"" +
                                     page.figure + "\"");
        return "<use xlink:href=\"#" + XmlText::escaped(id) + "\"/>";
    }
    throw std::runtime_error("page template: unknown place {{" + place + "}}");
}

std::string PageTemplate::expand(const SourcePage& page, int pageNumber, int width, int height) const {
    std::string out;
    size_t from = 0;
    for (size_t open; (open = svg_.find("{{", from)) != std::string::npos;) {
        const size_t close = svg_.find("}}", open + 2);
        if (close == std::string::npos) throw std::runtime_error("page template: \"{{\" without \"}}\"");
        out.append(svg_, from, open - from);
        // The name is taken exactly as written: "{{ title }}" with spaces is an unknown place and
        // throws.
        out += value(svg_.substr(open + 2, close - open - 2), page, pageNumber, width, height);
        from = close + 2;
    }
    return out + svg_.substr(from);
}

}  // namespace publish
