/*
 * Recognises a picture by its first bytes and decodes it into a new BitmapData with Cairo,
 * TurboJPEG or librsvg. decode() calls sniff() and passes the bytes to the decoder for that
 * format. Each decoder finds the size first and tests it with sizeError() before it allocates the
 * bitmap, then writes the pixels and calls markChanged(). Failures come back as text with a null
 * bitmap, and standard exceptions are turned into the same form.
 */
#include "runtime/loading/ImageDecoder.h"

#include <algorithm>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <cstring>
#include <librsvg/rsvg.h>
#include <turbojpeg.h>

#include "runtime/display/BitmapData.h"

namespace rt {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegSignature("\xFF\xD8\xFF", 3);
// An "<svg" tag that starts beyond this many bytes, after a long comment for example, is not
// found, and the format is then Unknown.
constexpr size_t kSvgSniffLength = 4096;

// Returns an empty string for an acceptable size. The sides are tested before they are multiplied,
// and 64-bit values let a PNG's unsigned 32-bit sides arrive without turning negative.
std::string sizeError(int64_t w, int64_t h) {
    if (w > 0 && h > 0 && w <= BitmapData::kMaxSide && h <= BitmapData::kMaxSide && w * h <= BitmapData::kMaxPixels)
        return {};
    return "picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range (at most " +
           std::to_string(BitmapData::kMaxSide) + " a side and " + std::to_string(BitmapData::kMaxPixels) +
           " pixels)";
}

ImageDecoder::Result failure(std::string why) { return {nullptr, std::move(why)}; }

// The caller must make sure that four bytes exist at `at`. The cast to unsigned char keeps bytes
// of 0x80 and above from being sign-extended. Bytes 0, 0, 1, 0 give 256.
uint32_t bigEndian32(std::string_view b, size_t at) {
    auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(b[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Whether a chunk of pixel data comes before the end: without one, Cairo reports "out of memory".
bool hasImageData(std::string_view png) {
    // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte checksum, hence 12 plus the length: an IHDR at 8 with 13 bytes of data puts the next
    // chunk at 33. The sum is 64-bit so that a huge length ends the loop instead of wrapping
    // round.
    for (uint64_t at = 8; at + 8 <= png.size(); at += 12 + uint64_t(bigEndian32(png, at))) {
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "IDAT") return true;
        if (type == "IEND") return false;
    }
    return false;
}

// The error's message (freed here), or `fallback` without one.
std::string takeError(GError* error, const char* fallback) {
    std::string text = std::string("SVG: ") + (error ? error->message : fallback);
    if (error) g_error_free(error);
    return text;
}

// Whole pixels covering `v`; 0 for nothing, NaN or less.
int64_t pixelsCovering(double v) { return v > 0 ? static_cast<int64_t>(std::ceil(std::min(v, 1e9))) : 0; }

// The read position in a PNG held in memory; `at` never passes the end of `bytes`.
struct ReadCursor {
    std::string_view bytes;
    size_t at = 0;
};

cairo_status_t readFromCursor(void* closure, unsigned char* data, unsigned int length) {
    auto& c = *static_cast<ReadCursor*>(closure);
    // Cairo needs the full length or an error, so a file cut short fails here. The subtraction
    // cannot wrap because `at` only grows by lengths that passed this test.
    if (c.bytes.size() - c.at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, c.bytes.data() + c.at, length);
    c.at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

ImageFormat ImageDecoder::sniff(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) return ImageFormat::Png;
    if (bytes.starts_with(kJpegSignature)) return ImageFormat::Jpeg;
    std::string_view head = bytes.substr(0, kSvgSniffLength);
    // Skips a UTF-8 byte order mark, which is not white space and would hide the '<'.
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    const auto first =
        std::find_if_not(head.begin(), head.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    // The tag need not come first: an XML declaration, comment or doctype may stand before it, as
    // in <?xml version="1.0"?><svg>.
    if (first != head.end() && *first == '<' && head.find("<svg") != std::string_view::npos) return ImageFormat::Svg;
    return ImageFormat::Unknown;
}

// `svgSize` matters only for SVGs; the other formats keep their own size.
ImageDecoder::Result ImageDecoder::decode(std::string_view bytes, std::optional<Size> svgSize) {
    try {
        switch (sniff(bytes)) {
            case ImageFormat::Png: return decodePng(bytes);
            case ImageFormat::Jpeg: return decodeJpeg(bytes);
            case ImageFormat::Svg: return decodeSvg(bytes, svgSize);
            case ImageFormat::Unknown: break;
        }
        return failure("unknown picture format");
    } catch (const std::exception& e) {  // a BitmapData that cannot be allocated
        return failure(e.what());
    }
}

ImageDecoder::Result ImageDecoder::decodePng(std::string_view bytes) {
    // Checked before Cairo allocates anything for the picture.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return failure("PNG: no header");
    if (std::string e = sizeError(bigEndian32(bytes, 16), bigEndian32(bytes, 20)); !e.empty())
        return failure("PNG: " + e);
    if (!hasImageData(bytes)) return failure("PNG: no image data after the header");

    ReadCursor cursor{bytes};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readFromCursor, &cursor);
    // Frees the surface on each way out, also when creating the bitmap throws. Cairo returns an
    // error surface rather than null, so the status is what tells success.
    struct Release {
        cairo_surface_t* s;
        ~Release() { cairo_surface_destroy(s); }
    } release{png};
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS)
        return failure(std::string("PNG: ") + cairo_status_to_string(cairo_surface_status(png)));

    const bool alpha = cairo_surface_get_content(png) != CAIRO_CONTENT_COLOR;
    auto bitmap = std::make_shared<BitmapData>(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png),
                                               alpha, BitmapData::Unfilled{});
    cairo_t* cr = cairo_create(bitmap->surface());
    // SOURCE replaces each pixel, alpha included, instead of blending it with the contents of the
    // unfilled bitmap.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    bitmap->markChanged();
    return {bitmap, {}};
}

ImageDecoder::Result ImageDecoder::decodeJpeg(std::string_view bytes) {
    std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) return failure("JPEG: cannot start the decoder");
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    // Reads the header alone, so that the size is tested before memory for the pixels is taken.
    if (tjDecompressHeader3(tj.get(), data, size, &w, &h, &subsampling, &colorspace) != 0)
        return failure(std::string("JPEG: ") + tjGetErrorStr2(tj.get()));
    if (std::string e = sizeError(w, h); !e.empty()) return failure("JPEG: " + e);

    auto bitmap = std::make_shared<BitmapData>(w, h, false, BitmapData::Unfilled{});
    cairo_surface_t* s = bitmap->surface();
    // Cairo asks for a flush before a surface's memory is written directly, as the decoder does
    // next. Rows are placed by the surface's stride, which need not equal the width times four.
    cairo_surface_flush(s);
    // Opaque Cairo pixels are 0xXXRRGGBB words: B, G, R, X in memory on little-endian machines.
    // A warning (a picture cut short) counts as a failure: the rest of it would be grey.
    if (tjDecompress2(tj.get(), data, size, cairo_image_surface_get_data(s), w, cairo_image_surface_get_stride(s), h,
                      TJPF_BGRX, 0) != 0)
        return failure(std::string("JPEG: ") + tjGetErrorStr2(tj.get()));
    bitmap->markChanged();
    return {bitmap, {}};
}

ImageDecoder::Result ImageDecoder::decodeSvg(std::string_view bytes, std::optional<Size> size) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (!handle) return failure(takeError(error, "cannot parse"));
    // Releases the handle on every later return.
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> owner(handle, g_object_unref);

    // A given size skips both lookups of the document's own size.
    double w = size ? size->width : 0, h = size ? size->height : 0;
    if (!size && !rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        // Without an absolute width and height, the viewBox gives the size.
        gboolean hasWidth, hasHeight, hasViewBox;
        RsvgLength width, height;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
        if (!hasViewBox) return failure("SVG: no size and no viewBox");
        w = viewBox.width;
        h = viewBox.height;
    }
    // Fractions round up so that no edge is cut off: 100.2 x 50 becomes 101 x 50. A missing,
    // negative or NaN side becomes 0, which sizeError() rejects.
    const int64_t pw = pixelsCovering(w), ph = pixelsCovering(h);
    if (std::string e = sizeError(pw, ph); !e.empty()) return failure("SVG: " + e);

    // Unlike the other decoders this one needs a cleared bitmap, because the SVG is blended onto
    // it and may leave parts untouched.
    auto bitmap = std::make_shared<BitmapData>(int(pw), int(ph), true, 0);
    cairo_t* cr = cairo_create(bitmap->surface());
    // The document is scaled to fit the rounded size, not the fractional one.
    const RsvgRectangle viewport{0, 0, double(pw), double(ph)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    if (!ok) return failure(takeError(error, "cannot render"));
    bitmap->markChanged();
    return {bitmap, {}};
}

}  // namespace rt
