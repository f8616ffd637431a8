/*
 * Reads, scales and writes page pictures as bitmaps. Decoding is left to the image decoder, with
 * the thread's fonts set first because the input may be an SVG with text. Every scaled result goes
 * through drawn, which paints over white, so renderSvg, fitted and scaledToHeight return opaque
 * pictures, while read returns the decoder's bitmap as it is. Writing picks the PNG or JPEG path
 * by the extension.
 */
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
    // Pango keeps its default font map per thread, so each thread sets it once, on its first call.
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
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

std::shared_ptr<rt::BitmapData> PageRaster::drawn(const rt::BitmapData& picture, int width, int height,
                                                  double scaleX, double scaleY, double x, double y) {
    auto out = std::make_shared<rt::BitmapData>(width, height, false, 0xFFFFFFFF);
    cairo_t* cr = cairo_create(out->surface());
    // Translating before scaling keeps x and y in output pixels; the other way round they would be
    // scaled too.
    cairo_translate(cr, x, y);
    cairo_scale(cr, scaleX, scaleY);
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    // GOOD averages every source pixel when shrinking, where bilinear would skip some.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->markChanged();
    return out;
}

std::shared_ptr<rt::BitmapData> PageRaster::opaqueCopy(const rt::BitmapData& picture, int width, int height) {
    // Each axis is stretched on its own, so keeping the proportions is up to the caller.
    return drawn(picture, width, height, double(width) / picture.width(), double(height) / picture.height());
}

std::shared_ptr<rt::BitmapData> PageRaster::fitted(const rt::BitmapData& picture, int width, int height) {
    // The smaller ratio makes both sides fit. A 1000 x 500 picture in a 400 x 400 box gets
    // min(0.4, 0.8) = 0.4, so it becomes 400 x 200 and is drawn 100 pixels down.
    const double scale = std::min(double(width) / picture.width(), double(height) / picture.height());
    const double w = picture.width() * scale, h = picture.height() * scale;
    // A picture of the box's proportions fills it exactly, without a seam of white.
    if (std::abs(w - width) < 1 && std::abs(h - height) < 1) return opaqueCopy(picture, width, height);
    return drawn(picture, width, height, scale, scale, (width - w) / 2, (height - h) / 2);
}

PageRaster::Size PageRaster::size(const fs::path& file) {
    const std::string bytes = FileIO::read(file);
    // Without the cast, bytes from 0x80 up could turn negative and spoil the shifts below.
    const auto byte = [&](size_t i) { return unsigned(static_cast<unsigned char>(bytes[i])); };
    // After the 8-byte signature come the chunk's length and its name at 12, then width at 16 and
    // height at 20, high byte first: 00 00 03 20 is 800. The length test covers all 24 bytes read.
    if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0)
        return {int(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19)),
                int(byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23))};
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colours = 0;
    // A missing handle counts as -1, so it ends in the same exception as a bad header.
    const int rc = tj ? tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(bytes.data()),
                                            (unsigned long)bytes.size(), &w, &h, &subsampling, &colours)
                      : -1;
    if (tj) tjDestroy(tj);
    if (rc != 0 || w < 1 || h < 1) throw std::runtime_error(file.string() + ": not a PNG or JPEG picture");
    return {w, h};
}

std::shared_ptr<rt::BitmapData> PageRaster::renderSvg(std::string_view svg, int width, int height) {
    useReaderFonts();
    const auto drawn = decoded(rt::ImageDecoder::decode(svg, rt::ImageDecoder::Size{width, height}), "SVG");
    // The copy puts the drawing over white and gives exactly the size asked for, whatever size the
    // decoder returned.
    return opaqueCopy(*drawn, width, height);
}

std::shared_ptr<rt::BitmapData> PageRaster::read(const fs::path& file) {
    useReaderFonts();
    return decoded(rt::ImageDecoder::decode(FileIO::read(file)), file.string());
}

std::shared_ptr<rt::BitmapData> PageRaster::scaledToHeight(const rt::BitmapData& picture, int height) {
    // 600 x 800 at height 100 gives width 75. A very narrow picture, such as 2 x 1000, would round
    // to 0 and is kept at 1.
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
    // Starting from null lets TurboJPEG allocate the buffer itself, which must then be released
    // with tjFree on both paths.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Cairo's pixels are 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
    const int rc = tjCompress2(tj, cairo_image_surface_get_data(s), picture.width(),
                               cairo_image_surface_get_stride(s), picture.height(), TJPF_BGRX, &jpeg, &size,
                               TJSAMP_420, kJpegQuality, TJFLAG_ACCURATEDCT);
    // The message belongs to the handle, so it is fetched before the handle is destroyed.
    const std::string error = rc == 0 ? "" : tjGetErrorStr2(tj);
    tjDestroy(tj);
    if (rc != 0) {
        tjFree(jpeg);
        throw std::runtime_error(file.string() + ": " + error);
    }
    // Copied so that the library's buffer is already freed if the file write throws.
    const std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    FileIO::write(file, bytes);
}

}  // namespace publish
