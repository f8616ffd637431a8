#pragma once

#include <string>

#include "app/publish/BookSource.h"

namespace publish {

// A book's SVG page template with one page's words put in. The template names the places with
// {{width}}, {{height}} (the page size), {{kind}}, {{title}}, {{body}} (the paragraphs as tspans
// of one text element, each line starting at x = 0), {{figure}} (a <use> of the template's
// element with id "fig-<figure>") and {{folio}} (the page number as printed, from 1).
class PageTemplate {
public:
    explicit PageTemplate(std::string svg) : svg_(std::move(svg)) {}

    // Throws std::runtime_error for an unknown place name or a figure the template lacks.
    std::string expand(const SourcePage& page, int pageNumber, int width, int height) const;

private:
    std::string value(const std::string& place, const SourcePage& page, int pageNumber, int width, int height) const;

    std::string svg_;
};

}  // namespace publish
