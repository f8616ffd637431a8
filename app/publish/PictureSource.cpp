/*
 * Turns a folder of pictures into an ordered list of pages with their sizes and optional words.
 * The constructor does all the checking: it sorts by file name, reads each picture's header and
 * pairs it with the text file of the same stem. Subfolders and files of other kinds are skipped
 * silently. commonSize relies on the constructor having refused a folder without pictures.
 */
#include "app/publish/PictureSource.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "app/publish/ConfigCheck.h"
#include "app/publish/FileIO.h"
#include "app/publish/TextEncoding.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kMaxTextBytes = uintmax_t{4} << 20;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool isPicture(const fs::path& file) {
    const std::string ext = lower(file.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Runs of digits compare as numbers, other characters one by one, so "p2.png" comes before
// "p10.png". The runs are never converted to integers, so a long one cannot overflow.
bool PictureSource::nameOrder(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Leading zeros aside, a longer run is a larger number.
            std::string_view x(a.data() + i, ei - i), y(b.data() + j, ej - j);
            // A run of zeros alone has no other digit, so the search gives npos and min cuts it to
            // the run's length: "000" becomes empty and sorts before "1".
            x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
            y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            // Both runs are skipped whole, even when leading zeros make their lengths differ.
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // At least one name is used up here, and the one with less left comes first.
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;  // "p01" and "p1": a stable order all the same
}

PictureSource::PictureSource(const fs::path& folder) : folder_(folder) {
    if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + ": not a folder");
    std::vector<fs::path> pictures;
    std::map<std::string, fs::path> texts;  // by stem
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        if (isPicture(e.path())) pictures.push_back(e.path());
        else if (lower(e.path().extension().string()) == ".txt") texts[e.path().stem().string()] = e.path();
    }
    if (pictures.empty()) throw std::runtime_error(folder.string() + ": no page pictures (PNG or JPEG files)");
    // Checked before any picture is opened, so an overfull folder is refused early.
    if (pictures.size() > size_t(ConfigCheck::kMaxPages))
        throw std::runtime_error(folder.string() + ": more than " + std::to_string(ConfigCheck::kMaxPages) + " pages");
    std::sort(pictures.begin(), pictures.end(), [](const fs::path& a, const fs::path& b) {
        return nameOrder(a.filename().string(), b.filename().string());
    });
    std::map<std::string, fs::path> byStem;
    for (const fs::path& picture : pictures) {
        const std::string stem = picture.stem().string();
        // emplace keeps the earlier entry, so "p1.jpg" and "p1.png" collide and the message can
        // name both.
        if (const auto [it, fresh] = byStem.emplace(stem, picture); !fresh)
            throw std::runtime_error(picture.string() + ": a second picture of page \"" + stem + "\" (also " +
                                     it->second.filename().string() + ")");
        Page page{picture, PageRaster::size(picture), {}};
        if (page.size.width > ConfigCheck::kMaxSide || page.size.height > ConfigCheck::kMaxSide)
            throw std::runtime_error(picture.string() + ": larger than " + std::to_string(ConfigCheck::kMaxSide) +
                                     " pixels on a side");
        // Stems must match exactly, case included: "P1.txt" does not belong to "p1.png".
        if (const auto text = texts.find(stem); text != texts.end()) {
            // The size is tested before the file is loaded into memory; the limit is 4 MiB.
            if (fs::file_size(text->second) > kMaxTextBytes)
                throw std::runtime_error(text->second.string() + ": more than " +
                                         std::to_string(kMaxTextBytes >> 20) + " MB of words for one page");
            page.text = TextEncoding::xmlSafe(TextEncoding::utf8(FileIO::read(text->second), text->second.string()));
            // Used texts leave the map, so whatever remains after the loop has no picture.
            texts.erase(text);
        }
        pages_.push_back(std::move(page));
    }
    if (!texts.empty())
        throw std::runtime_error(texts.begin()->second.string() + ": no page picture of that name");
}

PageRaster::Size PictureSource::commonSize() const {
    std::map<PageRaster::Size, int> counts;
    for (const Page& p : pages_) ++counts[p.size];
    PageRaster::Size best = pages_.front().size;
    for (const Page& p : pages_)
        if (counts[p.size] > counts[best]) best = p.size;
    return best;
}

}  // namespace publish
