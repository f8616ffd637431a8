#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace publish {

// One page of a book's readable source: its words and its picture, drawn through the book's
// page template.
struct SourcePage {
    std::string kind = "text";  // the template's style for it ("cover", "chapter", "text", ...)
    std::string figure;         // a figure the template defines, or empty
    std::string title;
    std::vector<std::vector<std::string>> paragraphs;  // lines as they are set
    bool vector = false;                               // also published as an SVG page

    // The words as a reader searches them: the title, then one paragraph a line.
    std::string plainText() const;
};

struct SourceTone {
    std::string to;  // path in the book folder
    double frequency = 440, seconds = 1;
};

struct SourceClip {
    std::string to;
    int width = 160, height = 120;
    double seconds = 2;
};

// A book's readable source: the folder holds `book.xml` (pages, media, thumbnail height), the page
// template it names, `config.xml`, and optionally `settings.xml` and `chapters.xml`.
class BookSource {
public:
    static constexpr const char* kManifest = "book.xml";

    // Throws std::runtime_error for an unreadable manifest, an unknown element or attribute, a path
    // that leaves the book folder, or a bad number.
    explicit BookSource(const std::filesystem::path& folder);

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& pageTemplate() const { return template_; }
    int thumbHeight() const { return thumbHeight_; }
    const std::vector<SourcePage>& pages() const { return pages_; }
    const std::vector<SourceTone>& tones() const { return tones_; }
    const std::vector<SourceClip>& clips() const { return clips_; }

private:
    std::filesystem::path folder_;
    std::string template_;
    int thumbHeight_ = 120;
    std::vector<SourcePage> pages_;
    std::vector<SourceTone> tones_;
    std::vector<SourceClip> clips_;
};

}  // namespace publish
