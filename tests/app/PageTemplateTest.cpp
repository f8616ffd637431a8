/*
 * Fills page templates and compares the resulting text exactly. A SourcePage, a page number
 * counted from 0 and a size go into expand, which returns the finished SVG or throws.
 */
#include "app/publish/PageTemplate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace publish {
namespace {

const std::string kTemplate =
    R"(<svg width="{{width}}" height="{{height}}"><defs><g id="fig-river"/></defs>)"
    R"(<g class="{{kind}}"><text>{{title}}</text><text>{{body}}</text>{{figure}}<text>{{folio}}</text></g></svg>)";

// Title text is escaped for XML, and the folio is the page number plus one, so page 4 shows 5. A
// line within a paragraph moves down 1.45em, the first line of a new paragraph 2.1em.
TEST(PageTemplate, PutsThePageIntoItsPlaces) {
    SourcePage page;
    page.kind = "chapter";
    page.title = "Rivers & <Lakes>";
    page.figure = "river";
    page.paragraphs = {{"one", "two"}, {"three"}};
    EXPECT_EQ(PageTemplate(kTemplate).expand(page, 4, 300, 400),
              R"(<svg width="300" height="400"><defs><g id="fig-river"/></defs><g class="chapter">)"
              R"(<text>Rivers &amp; &lt;Lakes&gt;</text><text><tspan x="0" dy="0">one</tspan>)"
              R"(<tspan x="0" dy="1.45em">two</tspan><tspan x="0" dy="2.1em">three</tspan></text>)"
              R"(<use xlink:href="#fig-river"/><text>5</text></g></svg>)");
}

TEST(PageTemplate, APageWithoutFigureOrWordsLeavesThePlacesEmpty) {
    EXPECT_EQ(PageTemplate("[{{title}}|{{body}}|{{figure}}]").expand(SourcePage{}, 0, 1, 1), "[||]");
}

// The template defines fig-river but no fig-desert; the other two have an unknown place and one
// that is not closed.
TEST(PageTemplate, RefusesUnknownPlacesAndFigures) {
    SourcePage page;
    page.figure = "desert";
    EXPECT_THROW(PageTemplate(kTemplate).expand(page, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(PageTemplate("{{colour}}").expand(SourcePage{}, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(PageTemplate("<svg>{{title</svg>").expand(SourcePage{}, 0, 1, 1), std::runtime_error);
}

}  // namespace
}  // namespace publish
