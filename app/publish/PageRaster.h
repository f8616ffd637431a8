#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace rt {
class BitmapData;
}

namespace publish {

// Page pictures: SVG sources drawn at a given size, thumbnails, PNG and JPEG files.
class PageRaster {
public:
    // Draws the SVG over white into an opaque bitmap of width x height. Text uses the reader's
    // own fonts only (not the system's), so the same source gives the same pixels everywhere.
    static std::shared_ptr<rt::BitmapData> renderSvg(std::string_view svg, int width, int height);
    // Reads a PNG, JPEG or SVG file (an SVG at its own size).
    static std::shared_ptr<rt::BitmapData> read(const std::filesystem::path& file);
    // The width and height that a PNG or JPEG file's header gives, without decoding the picture;
    // throws std::runtime_error naming the file for any other file.
    struct Size {
        int width = 0, height = 0;
        bool operator<(const Size& o) const { return width != o.width ? width < o.width : height < o.height; }
        bool operator==(const Size&) const = default;
    };
    static Size size(const std::filesystem::path& file);
    // The picture scaled to fit a white width x height box, keeping its proportions, centred.
    static std::shared_ptr<rt::BitmapData> fitted(const rt::BitmapData& picture, int width, int height);
    // A copy scaled to `height` pixels high, its width keeping the proportions.
    static std::shared_ptr<rt::BitmapData> scaledToHeight(const rt::BitmapData& picture, int height);
    // Writes PNG or JPEG, chosen by the extension (png, jpg, jpeg); the parent folders are made.
    static void write(const rt::BitmapData& picture, const std::filesystem::path& file);

private:
    static void writeJpeg(const rt::BitmapData& picture, const std::filesystem::path& file);
    // The picture drawn over white at `scale`, its top left corner at (x, y) of a width x height box.
    static std::shared_ptr<rt::BitmapData> drawn(const rt::BitmapData& picture, int width, int height, double scaleX,
                                                 double scaleY, double x = 0, double y = 0);
    static std::shared_ptr<rt::BitmapData> opaqueCopy(const rt::BitmapData& picture, int width, int height);
};

}  // namespace publish
