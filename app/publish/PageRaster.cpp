#include "app/publish/PageRaster.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/publish/FileIO.h"
#include "runtime/display/BitmapData.h"
#include "runtime/loading/ImageDecoder.h"
#include "runtime/text/FontRegistry.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

constexpr int kJpegQuality = 90;

// The SVG renderer lays text out on the thread's default font map: make it the reader's.
void useReaderFonts() {
    thread_local const bool done = [] {
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(rt::FontRegistry::instance().fontMap()));
        return true;
    }();
    (void)done;
}

std::shared_ptr<rt::BitmapData> decoded(rt::ImageDecoder::Result result, const std::string& label) {
    if (!result.bitmap) throw std::runtime_error(label + ": " + result.error);
    return result.bitmap;
}

std::string lowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

std::shared_ptr<rt::BitmapData> PageRaster::opaqueCopy(const rt::BitmapData& picture, int width, int height) {
    auto out = std::make_shared<rt::BitmapData>(width, height, false, 0xFFFFFFFF);
    cairo_t* cr = cairo_create(out->surface());
    cairo_scale(cr, double(width) / picture.width(), double(height) / picture.height());
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    // GOOD averages every source pixel when shrinking, where bilinear would skip some.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->markChanged();
    return out;
}

std::shared_ptr<rt::BitmapData> PageRaster::renderSvg(std::string_view svg, int width, int height) {
    useReaderFonts();
    const auto drawn = decoded(rt::ImageDecoder::decode(svg, rt::ImageDecoder::Size{width, height}), "SVG");
    return opaqueCopy(*drawn, width, height);
}

std::shared_ptr<rt::BitmapData> PageRaster::read(const fs::path& file) {
    useReaderFonts();
    return decoded(rt::ImageDecoder::decode(FileIO::read(file)), file.string());
}

std::shared_ptr<rt::BitmapData> PageRaster::scaledToHeight(const rt::BitmapData& picture, int height) {
    const int width = std::max(1, int(std::lround(double(picture.width()) * height / picture.height())));
    return opaqueCopy(picture, width, height);
}

void PageRaster::write(const rt::BitmapData& picture, const fs::path& file) {
    const std::string ext = lowerExtension(file);
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    if (ext == ".jpg" || ext == ".jpeg") return writeJpeg(picture, file);
    if (ext != ".png") throw std::runtime_error(file.string() + ": pictures are written as png, jpg or jpeg");
    if (!picture.encodePng(file.string())) throw std::runtime_error(file.string() + ": cannot write");
}

void PageRaster::writeJpeg(const rt::BitmapData& picture, const fs::path& file) {
    cairo_surface_t* s = picture.surface();
    cairo_surface_flush(s);
    tjhandle tj = tjInitCompress();
    if (!tj) throw std::runtime_error("JPEG: " + std::string(tjGetErrorStr2(nullptr)));
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Cairo's pixels are 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
    const int rc = tjCompress2(tj, cairo_image_surface_get_data(s), picture.width(),
                               cairo_image_surface_get_stride(s), picture.height(), TJPF_BGRX, &jpeg, &size,
                               TJSAMP_420, kJpegQuality, TJFLAG_ACCURATEDCT);
    const std::string error = rc == 0 ? "" : tjGetErrorStr2(tj);
    tjDestroy(tj);
    if (rc != 0) {
        tjFree(jpeg);
        throw std::runtime_error(file.string() + ": " + error);
    }
    const std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    FileIO::write(file, bytes);
}

}  // namespace publish
